"use client";

import { useRouter } from "next/navigation";
import { useEffect, useMemo, useRef } from "react";
import { KnowledgeClient } from "@/clients/knowledge";
import { upload, type UploadFile } from "@/clients/upload";
import { CHAT_BASE_URL } from "@/lib/build-settings";
import { Route } from "@/lib/navigation";
import { useAccessStore } from "@/stores/access";

export interface KnowledgeAccess {
  client: KnowledgeClient;
  upload: (file: UploadFile, folder: string, onRefused?: (status: number, message: string) => void) => Promise<string | undefined>;
  signedIn: boolean;
}

/** The knowledge client and upload for the signed-in account; a refused token leads to the login page. */
export function useKnowledgeAccess(): KnowledgeAccess {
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
  return useMemo(() => {
    // Replace, not push: Back from the login page must not land on this page and bounce again.
    const onUnauthorized = () => {
      if (shown.current) router.replace(Route.Login);
    };
    return {
      client: new KnowledgeClient({ baseUrl: CHAT_BASE_URL, token, onUnauthorized }),
      upload: (file, folder, onRefused) => upload(file, folder, { baseUrl: CHAT_BASE_URL, token, onUnauthorized, onRefused }),
      signedIn: typeof token === "string" && token !== "",
    };
  }, [token, router]);
}
