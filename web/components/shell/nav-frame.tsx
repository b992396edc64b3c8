"use client";

import { useState, type CSSProperties, type ReactNode } from "react";
import { Group, Panel, Separator, type Layout } from "react-resizable-panels";
import { useAppConfig } from "@/stores/config";
import { cn } from "@/lib/utils";
import { Header } from "./header";
import { Sidebar } from "./sidebar";

const SIDEBAR_ID = "sidebar";
const CONTENT_ID = "content";
/** The sidebar's share, in percent, at or below which it counts as collapsed. */
export const COLLAPSED_SIZE = 3;

export function isCollapsedLayout(sidebarShare: number): boolean {
  return sidebarShare <= COLLAPSED_SIZE;
}

/** The stored pair of percentages for a layout the panel group reports. */
export function layoutToStored(layout: Layout): [number, number] | undefined {
  const sidebar = layout[SIDEBAR_ID];
  const content = layout[CONTENT_ID];
  return Number.isFinite(sidebar) && Number.isFinite(content) ? [sidebar, content] : undefined;
}

export interface NavFrameProps {
  children: ReactNode;
  /** Classes and styles of the box that holds the page below the header. */
  contentClassName?: string;
  contentStyle?: CSSProperties;
  /** Shown inside the content panel after the page (the bottom navigation, for one). */
  after?: ReactNode;
}

/**
 * The desktop frame: a resizable sidebar with the navigation and the content
 * panel with the header and the page. The panel widths are remembered in the
 * app configuration.
 */
export function NavFrame({ children, contentClassName, contentStyle, after }: NavFrameProps) {
  const defaultLayout = useAppConfig((config) => config.defaultLayout);
  const update = useAppConfig((config) => config.update);
  // The layout read once at mount; later writes must not fight the user's drag.
  const [initialLayout] = useState<Layout>(() => ({ [SIDEBAR_ID]: defaultLayout[0], [CONTENT_ID]: defaultLayout[1] }));
  const [collapsed, setCollapsed] = useState(() => isCollapsedLayout(defaultLayout[0]));

  const onLayoutChanged = (layout: Layout) => {
    const stored = layoutToStored(layout);
    if (!stored) return;
    setCollapsed(isCollapsedLayout(stored[0]));
    const current = useAppConfig.getState().defaultLayout;
    if (current[0] === stored[0] && current[1] === stored[1]) return;
    update((config) => {
      config.defaultLayout = stored;
    });
  };

  return (
    <Group
      orientation="horizontal"
      id="nav-frame"
      defaultLayout={initialLayout}
      onLayoutChanged={onLayoutChanged}
      className="h-screen w-screen"
    >
      <Panel
        id={SIDEBAR_ID}
        minSize="10%"
        maxSize="20%"
        collapsible
        collapsedSize={`${COLLAPSED_SIZE}%`}
        className="h-full bg-app-white"
      >
        <Sidebar collapsed={collapsed} />
      </Panel>
      <Separator
        id="nav-frame-handle"
        className="w-px bg-black/10 transition-colors hover:bg-primary data-[separator-state=drag]:bg-primary dark:bg-white/15"
      />
      <Panel id={CONTENT_ID} minSize="60%" className="flex h-full min-w-0 flex-col">
        <Header />
        <div id="frame-content" className={cn("relative min-h-0 w-full", contentClassName)} style={contentStyle}>
          {children}
        </div>
        {after}
      </Panel>
    </Group>
  );
}
