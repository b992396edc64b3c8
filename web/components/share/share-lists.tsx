"use client";

import type { ShareSummary } from "@/clients/share";
import { useMobileAtMount } from "@/lib/hooks";
import { shareReads } from "@/stores/share";
import { CardList } from "./card-list";
import { useShareRead } from "./use-share-read";

function Cards({ list }: { list: ShareSummary[] | undefined }) {
  const narrow = useMobileAtMount() ?? false;
  if (!Array.isArray(list)) return null;
  return <CardList list={list} narrow={narrow} />;
}

/** The share square: every shared conversation, newest first. */
export function ShareSquareList() {
  const { data } = useShareRead(shareReads.square());
  return <Cards list={data} />;
}

/** The signed-in user's saved conversations, in the order the service gives. */
export function SavedShareList() {
  const { data } = useShareRead(shareReads.saved());
  return <Cards list={data} />;
}
