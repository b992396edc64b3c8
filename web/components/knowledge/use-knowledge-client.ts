"use client";

import { useRouter } from "next/navigation";
import { useEffect, useMemo, useRef } from "react";
import { Route } from "@/lib/navigation";
import { useAccessStore } from "@/stores/access";
import { knowledgeActions, type KnowledgeActions } from "@/stores/knowledge";

/** The knowledge requests for the signed-in account; a refused token leads to the login page. */
export function useKnowledgeAccess(): KnowledgeActions {
  const token = useAccessStore((state) => state.token);
  const router = useRouter();
  // A refusal that arrives after the user has left the page must not pull them to the login page.
  const shown = useRef(true);
  useEffect(() => {
    shown.current = true;
    return () => {
      shown.current = false;
    };
  }, []);
  // Replace, not push: Back from the login page must not land on this page and bounce again.
  return useMemo(() => knowledgeActions(token, () => shown.current && router.replace(Route.Login)), [token, router]);
}
