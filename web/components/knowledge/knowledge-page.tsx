"use client";

import { useQuery, useQueryClient } from "@tanstack/react-query";
import { ChevronRight, Plus, X } from "lucide-react";
import { useRouter } from "next/navigation";
import { useCallback, useEffect, useRef, useState } from "react";
import type { DocumentFile, Segment } from "@/clients/knowledge";
import { IconButton } from "@/components/ui/button";
import { LoadingView } from "@/components/ui/loading-view";
import { showToast } from "@/components/ui/toast";
import { useMobileAtMount, useMounted } from "@/lib/hooks";
import { Route } from "@/lib/navigation";
import type { KnowBase } from "@/lib/records";
import Locale from "@/locales";
import { KnowledgeText } from "@/locales/knowledge";
import { useChatStore } from "@/stores/chat";
import { BASES_FRESH_MS, BASES_QUERY_KEY } from "@/stores/knowledge";
import { DOCUMENT_ACCEPT, newBase } from "@/stores/knowledge/document-model";
import { BaseList } from "./base-list";
import { DocumentTable } from "./document-table";
import { SegmentCards } from "./segment-cards";
import { useKnowledgeAccess } from "./use-knowledge-client";

/** "/knowledge": the bases, an open base's documents, an open document's segments. */
export function KnowledgePage() {
  const mounted = useMounted();
  const narrow = useMobileAtMount();
  const router = useRouter();
  const queryClient = useQueryClient();
  const knowledge = useKnowledgeAccess();
  const [openBase, setOpenBase] = useState<KnowBase | undefined>();
  const [openDocument, setOpenDocument] = useState<DocumentFile | undefined>();
  const [documents, setDocuments] = useState<DocumentFile[]>([]);
  const [segments, setSegments] = useState<Segment[] | undefined>();
  const picker = useRef<HTMLInputElement>(null);
  const scroller = useRef<HTMLDivElement>(null);

  const bases = useQuery({
    queryKey: BASES_QUERY_KEY,
    queryFn: () => knowledge.getBases(),
    staleTime: BASES_FRESH_MS,
    enabled: mounted,
  });
  const refetchBases = useCallback(() => queryClient.invalidateQueries({ queryKey: BASES_QUERY_KEY }), [queryClient]);

  useEffect(() => {
    if (!openBase) return;
    setDocuments([]);
    void knowledge.listDocuments(openBase.id).then(setDocuments);
  }, [openBase, knowledge]);

  useEffect(() => {
    setSegments(undefined);
    if (openDocument) void knowledge.listSegments(openDocument.id).then(setSegments);
  }, [openDocument, knowledge]);

  const setStatus = useCallback((id: string, status: string, error?: string) => {
    setDocuments((rows) => rows.map((row) => (row.id === id ? { ...row, status, error } : row)));
  }, []);

  const pickDocument = async (file: File | undefined) => {
    if (!file || !openBase) return;
    await knowledge.addDocument(file, openBase.id, {
      onUploadRefused: (status) => showToast(status === 413 ? KnowledgeText.Failed.TooLarge : KnowledgeText.Failed.Upload),
      onAdded: (document) => setDocuments((rows) => [...rows, document]),
      onStatus: (id, status, error) => {
        setStatus(id, status, error);
        if (error) showToast(KnowledgeText.Failed.Index(error));
      },
    });
  };

  const startChat = (base: KnowBase) => {
    useChatStore.getState().newSession(undefined, base);
    router.push(Route.Chat);
  };

  const close = () => {
    if (openDocument) setOpenDocument(undefined);
    else if (openBase) setOpenBase(undefined);
    else router.push(Route.Chat);
  };

  if (!mounted) return <LoadingView />;
  return (
    <section className="flex h-full w-full flex-col" data-testid="knowledge">
      <header className="flex items-center gap-2 border-b border-black/10 px-5 py-3 dark:border-white/15">
        <nav aria-label={KnowledgeText.Breadcrumb} className="flex min-w-0 flex-1 items-center gap-1">
          <h1 className="shrink-0 text-xl font-semibold">{Locale.KnowBase.Page.Title}</h1>
          {openBase && <Crumb text={openBase.name} testId="knowledge-crumb-base" />}
          {openDocument && <Crumb text={openDocument.name} testId="knowledge-crumb-document" />}
        </nav>
        <IconButton aria-label={KnowledgeText.Close} icon={<X size={18} />} onClick={close} data-testid="knowledge-close" />
      </header>
      <div ref={scroller} className="flex-1 overflow-auto p-5">
        {openDocument ? (
          segments ? <SegmentCards segments={segments} /> : <LoadingView />
        ) : openBase ? (
          <div className="flex flex-col gap-4">
            <DocumentTable
              documents={documents}
              narrow={narrow === true}
              readOnly={openBase.builtin === true}
              scroller={scroller}
              onOpen={setOpenDocument}
              onDelete={(document) => {
                void knowledge.deleteDocument(document).then(() => setDocuments((rows) => rows.filter((row) => row.id !== document.id)));
              }}
            />
            {!openBase.builtin && (
              <div>
                <IconButton
                  variant="primary"
                  icon={<Plus size={16} />}
                  text={Locale.KnowBase.Document.Add}
                  onClick={() => picker.current?.click()}
                  data-testid="knowledge-add-document"
                />
                <input
                  ref={picker}
                  type="file"
                  accept={DOCUMENT_ACCEPT}
                  hidden
                  data-testid="knowledge-file-picker"
                  onChange={(event) => {
                    const file = event.target.files?.[0];
                    event.target.value = "";
                    void pickDocument(file);
                  }}
                />
              </div>
            )}
          </div>
        ) : bases.data ? (
          <BaseList
            bases={bases.data}
            onCreate={() => void knowledge.saveBase(newBase(bases.data)).then(refetchBases)}
            onOpen={setOpenBase}
            onChat={startChat}
            onRename={(base, name) => void knowledge.saveBase({ id: base.id, name }).then(refetchBases)}
            onDelete={(base) => void knowledge.deleteBase(base.id).then(refetchBases)}
          />
        ) : (
          <LoadingView />
        )}
      </div>
    </section>
  );
}

function Crumb({ text, testId }: { text: string; testId: string }) {
  return (
    <span className="flex min-w-0 items-center gap-1 text-sm opacity-80" data-testid={testId}>
      <ChevronRight size={16} className="shrink-0" aria-hidden />
      <span className="truncate">{text}</span>
    </span>
  );
}
