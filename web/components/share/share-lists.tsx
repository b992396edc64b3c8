"use client";

import { listSaved, listSquare, type ShareSummary } from "@/clients/share";
import { useMobileAtMount } from "@/lib/hooks";
import { shareAccess } from "./access";
import { CardList } from "./card-list";
import { useShareRead } from "./use-share-read";

function Cards({ list }: { list: ShareSummary[] | undefined }) {
  const narrow = useMobileAtMount() ?? false;
  if (!Array.isArray(list)) return null;
  return <CardList list={list} narrow={narrow} />;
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
