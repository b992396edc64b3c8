// Adding a document to an open base, in order: upload the file, make and save its record, add
// it as the last row, then follow its indexing. Each step reports to the table through the
// callbacks; a failed upload adds no row.
import { IndexFailedError, INDEXED_STATUS, FAILED_STATUS, type DocumentFile, type KnowledgeClient } from "@/clients/knowledge";
import type { UploadFile } from "@/clients/upload";
import { makeDocumentFile, UPLOAD_FOLDER } from "./document-model";

export interface AddDocumentSteps {
  client: KnowledgeClient;
  /** Puts the file into the object store; the path, or undefined when refused. */
  upload: (file: UploadFile, folder: string) => Promise<string | undefined>;
  /** A row was added. */
  onAdded: (document: DocumentFile) => void;
  /** A row's status (and, when it failed, the reason) changed. */
  onStatus: (id: string, status: string, error?: string) => void;
}

/** Resolves once indexing has ended (or the upload was refused: then to undefined). */
export async function addDocument(file: UploadFile, baseId: string, steps: AddDocumentSteps): Promise<DocumentFile | undefined> {
  const path = await steps.upload(file, UPLOAD_FOLDER);
  if (!path) return undefined;
  const document = makeDocumentFile(file, path, baseId);
  await steps.client.saveDocument(document);
  steps.onAdded(document);
  await steps.client.indexDocument(document, {
    onUpdate: (status) => steps.onStatus(document.id, status),
    // A plain-text answer is the service's last word on the document: the row keeps it.
    onFinish: (message) => steps.onStatus(document.id, message ? message : INDEXED_STATUS),
    onError: (error) => {
      // A document the service could not read is marked failed; a stream that broke off
      // leaves the row as it was, and the next listing shows how indexing ended.
      if (error instanceof IndexFailedError) steps.onStatus(document.id, FAILED_STATUS, error.message);
      else console.error("[Knowledge] index stream:", error.message);
    },
  });
  return document;
}
