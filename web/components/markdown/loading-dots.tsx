import Locale from "@/locales";

/** Three dots that bounce one after the other while a reply is on its way. */
export function LoadingDots() {
  return (
    <span role="status" aria-label={Locale.A11y.Loading} className="inline-flex items-center gap-1 py-1" data-testid="markdown-loading">
      {[0, 150, 300].map((delay) => (
        <span key={delay} className="size-1.5 animate-bounce rounded-full bg-current opacity-60" style={{ animationDelay: `${delay}ms` }} />
      ))}
    </span>
  );
}
