// The knowledge bases' data: the signed-in account's bases (one cached query, shared by the
// knowledge page and the agents' base names), and the requests of the knowledge page. Pages
// read and act through here; the client is never called from a component.
import { useQuery } from "@tanstack/react-query";
import { KnowledgeClient, type DocumentFile, type Segment } from "@/clients/knowledge";
import { upload, type UploadFile } from "@/clients/upload";
import { CHAT_BASE_URL } from "@/lib/build-settings";
import type { KnowBase } from "@/lib/records";
import { useAccessStore } from "../access";
import { addDocument, type AddDocumentSteps } from "./add-document";

/** The cache entry of the user's bases, shared by the knowledge page and the agent screens. */
export const BASES_QUERY_KEY = ["bases"] as const;
export const BASES_FRESH_MS = 300_000;

/** The user's knowledge bases for a display; rejects on any failure, so that nothing wrong is cached. */
export function readKnowledgeBases(token: string, signal?: AbortSignal): Promise<KnowBase[]> {
  return new KnowledgeClient({ baseUrl: CHAT_BASE_URL, token }).readBases(signal);
}

/** The base's name, or undefined when the id names none (absent, "none" or unknown). */
export function knowledgeBaseName(bases: readonly KnowBase[] | undefined, knowledgeId: string | null | undefined): string | undefined {
  if (!knowledgeId || !bases) return undefined;
  const name = bases.find((base) => base.id === knowledgeId)?.name;
  return typeof name === "string" ? name : undefined;
}

/** Looks the name up only while a token is held and the agent has a knowledge base. Only a display: a failed lookup shows no name. */
export function useKnowledgeBaseName(knowledgeId: string | null | undefined): string | undefined {
  const token = useAccessStore((state) => state.token);
  const signedIn = typeof token === "string" && token !== "";
  const { data } = useQuery({
    queryKey: BASES_QUERY_KEY,
    queryFn: ({ signal }) => readKnowledgeBases(token, signal),
    enabled: signedIn && !!knowledgeId && knowledgeId !== "none",
    staleTime: BASES_FRESH_MS,
  });
  return signedIn ? knowledgeBaseName(data, knowledgeId) : undefined;
}

/** What the knowledge page asks of the service, for one account. */
export interface KnowledgeActions {
  signedIn: boolean;
  getBases(): Promise<KnowBase[]>;
  saveBase(base: Partial<KnowBase> & Pick<KnowBase, "id">): Promise<unknown>;
  deleteBase(id: string): Promise<unknown>;
  /** The base's documents; none when the answer holds no list. */
  listDocuments(baseId: string): Promise<DocumentFile[]>;
  deleteDocument(document: DocumentFile): Promise<unknown>;
  listSegments(documentId: string): Promise<Segment[]>;
  /** Uploads, records and indexes a file; a refused upload reports its HTTP status and adds no row. */
  addDocument(
    file: UploadFile,
    baseId: string,
    steps: Pick<AddDocumentSteps, "onAdded" | "onStatus"> & { onUploadRefused: (status: number) => void },
  ): Promise<DocumentFile | undefined>;
}

/** The knowledge requests with `token`; a refused token calls `onUnauthorized`. */
export function knowledgeActions(token: string, onUnauthorized: () => void): KnowledgeActions {
  const client = new KnowledgeClient({ baseUrl: CHAT_BASE_URL, token, onUnauthorized });
  return {
    signedIn: typeof token === "string" && token !== "",
    getBases: () => client.getBases(),
    saveBase: (base) => client.saveBase(base),
    deleteBase: (id) => client.deleteBase(id),
    listDocuments: async (baseId) => {
      const answer = await client.listDocuments(baseId);
      return Array.isArray(answer.result) ? answer.result : [];
    },
    deleteDocument: (document) => client.deleteDocument(document),
    listSegments: (documentId) => client.listSegments(documentId),
    addDocument: (file, baseId, { onUploadRefused, ...steps }) =>
      addDocument(file, baseId, {
        client,
        upload: (picked, folder) => upload(picked, folder, { baseUrl: CHAT_BASE_URL, token, onUnauthorized, onRefused: onUploadRefused }),
        ...steps,
      }),
  };
}
