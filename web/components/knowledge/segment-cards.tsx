import type { Segment } from "@/clients/knowledge";
import { KnowledgeText } from "@/locales/knowledge";

export function SegmentCards({ segments }: { segments: readonly Segment[] }) {
  if (segments.length === 0) return <p className="text-sm opacity-70">{KnowledgeText.NoSegments}</p>;
  return (
    <div className="grid grid-cols-1 gap-3 sm:grid-cols-2" data-testid="knowledge-segments">
      {segments.map((segment) => (
        <article
          key={segment.position}
          className="rounded-[10px] border border-black/10 bg-app-white p-3 text-sm dark:border-white/15"
          data-testid="knowledge-segment"
        >
          <h3 className="mb-2 font-medium opacity-70">{KnowledgeText.Segment(segment.position, segment.wordCount)}</h3>
          <p className="whitespace-pre-wrap break-words">{segment.content}</p>
        </article>
      ))}
    </div>
  );
}
