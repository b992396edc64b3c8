// Puts a file into the object store: the chat service signs a PUT URL for the path, then the
// bytes go straight to the object store. Used by the knowledge page (documents) and the image
// editor (saved pictures).

export const UPLOAD_SIGNATURE_PATH = "/storage/getPostUrlSignature";
export const DEFAULT_UPLOAD_FOLDER = "upload";

export interface UploadOptions {
  /** The chat service base URL, without a trailing slash. */
  baseUrl: string;
  /** The account's access token, sent as "X-Access-Token". */
  token: string;
  /** Called when the service no longer accepts the token (the caller sends the user to log in). */
  onUnauthorized?: () => void;
  /** Told why the signature or the upload was refused: HTTP status and the service's message (413: too large). */
  onRefused?: (status: number, message: string) => void;
  /** Ends the signature request and the upload. */
  signal?: AbortSignal;
}

/** A picked file, or any bytes with a name. */
export interface UploadFile extends Blob {
  readonly name: string;
}

/**
 * Uploads `file` as `folder`/`file.name`; resolves to that path once the object store has
 * taken the bytes, or to undefined when the signature or the upload is refused. A network
 * failure rejects. The service keeps each account's files apart, so the path names the file
 * for this account only.
 */
export async function upload(
  file: UploadFile,
  folder: string = DEFAULT_UPLOAD_FOLDER,
  options: UploadOptions,
): Promise<string | undefined> {
  const path = `${folder}/${file.name}`;
  const signature = await fetch(`${options.baseUrl}${UPLOAD_SIGNATURE_PATH}`, {
    method: "POST",
    // A JSON string, as its type says (the service also takes the bare path as text/plain).
    headers: { "Content-Type": "application/json", "X-Access-Token": options.token },
    body: JSON.stringify(path),
    signal: options.signal,
  });
  if (signature.status === 401) {
    await signature.body?.cancel();
    options.onUnauthorized?.();
    return undefined;
  }
  if (!signature.ok) return refused("signature", signature, options);
  const url = signedUrl(await signature.json().catch(() => undefined));
  if (!url) {
    console.warn("[Upload] signature answer without a url");
    return undefined;
  }
  const stored = await fetch(url, {
    method: "PUT",
    headers: { "Content-Type": file.type || "application/octet-stream" },
    body: file,
    signal: options.signal,
  });
  if (stored.status !== 200) return refused("object store", stored, options);
  await stored.body?.cancel();
  return path;
}

function signedUrl(answer: unknown): string | undefined {
  if (typeof answer !== "object" || answer === null) return undefined;
  const result = (answer as { result?: unknown }).result;
  if (typeof result !== "object" || result === null) return undefined;
  const url = (result as { url?: unknown }).url;
  return typeof url === "string" && url !== "" ? url : undefined;
}

async function refused(step: string, response: Response, options: UploadOptions): Promise<undefined> {
  const message = await readMessage(response);
  console.warn(`[Upload] ${step} refused:`, response.status, message);
  options.onRefused?.(response.status, message);
  return undefined;
}

// The service's reason: the envelope's message, else the start of the body.
async function readMessage(response: Response): Promise<string> {
  const text = await response.text().catch(() => "");
  try {
    const message = (JSON.parse(text) as { message?: unknown }).message;
    return typeof message === "string" ? message : text.slice(0, 200);
  } catch {
    return text.slice(0, 200);
  }
}
