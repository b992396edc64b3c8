import Locale from "@/locales";
import { Logo } from "./logo";

/** A centred logo with a spinner, shown until the page's client state is ready. */
export function LoadingView() {
  return (
    <div role="status" aria-label={Locale.A11y.Loading} className="flex h-full min-h-[50vh] w-full flex-col items-center justify-center gap-4" data-testid="loading-view">
      <Logo size={48} />
      <div className="size-6 rounded-full border-2 border-primary border-t-transparent" style={{ animation: "spin 0.8s linear infinite" }} />
    </div>
  );
}
