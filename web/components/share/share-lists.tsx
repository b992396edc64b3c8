"use client";

import { listSaved, listSquare, type ShareSummary } from "@/clients/share";
import { useMobileAtMount } from "@/lib/hooks";
import { shareAccess } from "./access";
import { SummaryCard } from "./summary-card";
import { useShareRead } from "./use-share-read";

function Cards({ list }: { list: ShareSummary[] | undefined }) {
  const narrow = useMobileAtMount() ?? false;
  if (!Array.isArray(list)) return null;
  return (
    <div className="mx-auto flex w-full max-w-3xl flex-col gap-3 p-4" data-testid="share-cards">
      {list.map((summary) => (
        <SummaryCard key={summary.id} summary={summary} narrow={narrow} />
      ))}
    </div>
  );
}

/** The share square: every shared conversation, newest first. */
export function ShareSquareList() {
  const { data } = useShareRead("square", () => listSquare(shareAccess()));
  return <Cards list={data} />;
}

/** The signed-in user's saved conversations, in the order the service gives. */
export function SavedShareList() {
  const { data } = useShareRead("saved", () => listSaved(shareAccess()));
  return <Cards list={data} />;
}
