"use client";

// The name of an agent's knowledge base, looked up among the signed-in user's bases. Only
// a display: a failed lookup shows no name and sends no one anywhere.
import { useQuery } from "@tanstack/react-query";
import { asEnvelope, listResult } from "@/clients/envelope";
import { CHAT_BASE_URL } from "@/lib/build-settings";
import type { KnowBase } from "@/lib/records";
import { useAccessStore } from "@/stores/access";

/** The cache entry of the user's bases, shared with the knowledge page. */
export const BASES_QUERY_KEY = ["bases"] as const;
export const BASES_FRESH_MS = 300_000;
export const GET_BASES_PATH = "/api/document/getBases";

/** The user's knowledge bases; rejects on any failure, so that nothing wrong is cached. */
export async function fetchKnowledgeBases(baseUrl: string, token: string, signal?: AbortSignal): Promise<KnowBase[]> {
  const response = await fetch(`${baseUrl}${GET_BASES_PATH}`, {
    headers: { "Content-Type": "application/json", "X-Access-Token": token },
    signal,
  });
  if (!response.ok) throw new Error(`HTTP ${response.status}`);
  const envelope = asEnvelope(await response.json());
  if (envelope.code === 401) throw new Error("the sign-in is no longer valid");
  return listResult<KnowBase>(envelope).filter((base) => typeof base === "object" && base !== null);
}

/** The base's name, or undefined when the id names none (absent, "none" or unknown). */
export function knowledgeBaseName(bases: readonly KnowBase[] | undefined, knowledgeId: string | null | undefined): string | undefined {
  if (!knowledgeId || !bases) return undefined;
  const name = bases.find((base) => base.id === knowledgeId)?.name;
  return typeof name === "string" ? name : undefined;
}

/** Looks the name up only while a token is held and the agent has a knowledge base. */
export function useKnowledgeBaseName(knowledgeId: string | null | undefined): string | undefined {
  const token = useAccessStore((state) => state.token);
  const signedIn = typeof token === "string" && token !== "";
  const { data } = useQuery({
    queryKey: BASES_QUERY_KEY,
    queryFn: ({ signal }) => fetchKnowledgeBases(CHAT_BASE_URL, token, signal),
    enabled: signedIn && !!knowledgeId && knowledgeId !== "none",
    staleTime: BASES_FRESH_MS,
  });
  return signedIn ? knowledgeBaseName(data, knowledgeId) : undefined;
}
