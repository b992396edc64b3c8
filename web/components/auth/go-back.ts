"use client";

import { useRouter } from "next/navigation";
import { Route } from "@/lib/navigation";

/** Back to the previous page; a page opened directly has none, so it goes to the chat. */
export function useGoBack(): () => void {
  const router = useRouter();
  return () => {
    if (typeof window !== "undefined" && window.history.length > 1) router.back();
    else router.push(Route.Chat);
  };
}
