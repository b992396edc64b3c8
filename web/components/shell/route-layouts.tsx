"use client";

import { ArrowLeft } from "lucide-react";
import { useRouter, useSearchParams } from "next/navigation";
import { Suspense, type ReactNode } from "react";
import Locale from "@/locales";
import { LoadingView } from "@/components/ui/loading-view";
import { useMobileAtMount, useMobileScreen } from "@/lib/hooks";
import { cn } from "@/lib/utils";
import { BottomNav } from "./bottom-nav";
import { HEADER_HEIGHT, Header } from "./header";
import { NavFrame, type NavFrameProps } from "./nav-frame";

// Every layout below shows the loading view until the page is mounted: the
// layout depends on the window width at that moment, and the texts on the
// stored language, neither of which the exported page can know.

type Children = { children: ReactNode };

const BELOW_HEADER = { height: `calc(100vh - ${HEADER_HEIGHT}px)` };

function Column({ children, className }: Children & { className?: string }) {
  return <div className={cn("flex min-h-screen w-full flex-col", className)}>{children}</div>;
}

/** "/": the chat screen on a narrow window, else the catalog inside the frame. */
export function HomeLayout({ children, narrow }: Children & { narrow: ReactNode }) {
  const narrowAtMount = useMobileAtMount();
  if (narrowAtMount === undefined) return <LoadingView />;
  if (narrowAtMount) return <div className="h-screen w-screen">{narrow}</div>;
  return (
    <NavFrame contentClassName="overflow-y-auto" contentStyle={BELOW_HEADER}>
      {children}
    </NavFrame>
  );
}

/**
 * The common shape: on a narrow window a column with the bottom navigation,
 * otherwise the navigation frame.
 */
function ColumnOrFrame({
  children,
  narrow,
  columnClassName,
  frame,
}: Children & { narrow: boolean | undefined; columnClassName?: string; frame: Omit<NavFrameProps, "children"> }) {
  if (narrow === undefined) return <LoadingView />;
  if (narrow) {
    return (
      <Column className={columnClassName}>
        {children}
        <BottomNav />
      </Column>
    );
  }
  return <NavFrame {...frame}>{children}</NavFrame>;
}

/** "/agent" and "/admin": a scrolling column when narrow, else the frame. */
export function ScrollingLayout({ children }: Children) {
  return (
    <ColumnOrFrame
      narrow={useMobileAtMount()}
      columnClassName="overflow-y-auto"
      frame={{ contentClassName: "overflow-y-auto", contentStyle: BELOW_HEADER }}
    >
      {children}
    </ColumnOrFrame>
  );
}

/** "/help": like a document, with typographic styling. */
export function HelpLayout({ children }: Children) {
  return (
    <ColumnOrFrame
      narrow={useMobileAtMount()}
      columnClassName="typography px-4 py-2"
      frame={{ contentClassName: "typography overflow-y-auto px-8 py-4", contentStyle: BELOW_HEADER }}
    >
      {children}
    </ColumnOrFrame>
  );
}

/** "/share": the share square. */
export function ShareLayout({ children }: Children) {
  return (
    <ColumnOrFrame narrow={useMobileAtMount()} frame={{ contentClassName: "h-[95%] overflow-y-auto" }}>
      {children}
    </ColumnOrFrame>
  );
}

/** "/generate": unlike the others, it follows the current width. */
export function GenerateLayout({ children }: Children) {
  return (
    <ColumnOrFrame narrow={useMobileScreen()} columnClassName="h-screen" frame={{ contentClassName: "flex-1 overflow-hidden" }}>
      {children}
    </ColumnOrFrame>
  );
}

/** "/settings". */
export function SettingsLayout({ children }: Children) {
  return (
    <ColumnOrFrame narrow={useMobileAtMount()} frame={{ contentClassName: "mx-auto h-[95%] overflow-y-auto lg:w-[80%]" }}>
      {children}
    </ColumnOrFrame>
  );
}

/** "/chat", "/paint" and "/knowledge": the frame filling the window. */
export function FullFrameLayout({ children, bottomNav = false }: Children & { bottomNav?: boolean }) {
  const narrowAtMount = useMobileAtMount();
  if (narrowAtMount === undefined) return <LoadingView />;
  return (
    <NavFrame contentClassName="flex-1" after={bottomNav ? <BottomNav /> : undefined}>
      {children}
    </NavFrame>
  );
}

/** "/chat/new-chat" and the "/auth" pages: the header over full-width content. */
export function HeaderPageLayout({ children }: Children) {
  const narrowAtMount = useMobileAtMount();
  if (narrowAtMount === undefined) return <LoadingView />;
  return (
    <Column>
      <Header />
      <div className="w-full flex-1">{children}</div>
      <BottomNav />
    </Column>
  );
}

function BackButton() {
  const router = useRouter();
  return (
    <button
      type="button"
      onClick={() => router.back()}
      className="flex cursor-pointer items-center gap-1.5 rounded-[10px] px-3 py-2 text-sm hover:bg-hover"
      aria-label={Locale.NewChat.Return}
    >
      <ArrowLeft size={18} />
      <span className="hidden sm:inline">{Locale.NewChat.Return}</span>
    </button>
  );
}

/** "/share/save": no frame, a back button above the page. */
export function BackButtonLayout({ children }: Children) {
  const narrowAtMount = useMobileAtMount();
  if (narrowAtMount === undefined) return <LoadingView />;
  return (
    <Column>
      <div className="px-2 pt-2">
        <BackButton />
      </div>
      <div className="w-full flex-1">{children}</div>
      <BottomNav />
    </Column>
  );
}

function BottomNavWithoutId() {
  const params = useSearchParams();
  return params.has("id") ? null : <BottomNav />;
}

/** "/share/chat" and the "/share/c/" pages: one shared conversation. */
export function ShareViewLayout({ children }: Children) {
  const narrowAtMount = useMobileAtMount();
  if (narrowAtMount === undefined) return <LoadingView />;
  return (
    <Column className="h-screen overflow-y-auto">
      {children}
      <Suspense fallback={null}>
        <BottomNavWithoutId />
      </Suspense>
    </Column>
  );
}
