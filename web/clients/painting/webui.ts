// The painting proxy's requests. It speaks the Stable Diffusion web UI API under
// "<chat base>/public/chat" and adds history and delete. No credential is ever sent.

const JSON_HEADERS = { "Content-Type": "application/json" };

export type Fetch = typeof fetch;

export interface HistoryImageRecord {
  id: string;
  path: string;
  createdAt?: string | number;
  prompt?: string;
  tags?: string[] | null;
  cfgScale?: number | string | null;
  steps?: number | string;
  seed?: number | string;
  model?: string | null;
  width?: number | string;
  height?: number | string;
}

export interface HistoryGroupRecord {
  id: string;
  images: HistoryImageRecord[];
}

/** The message of a failed answer: the services' `message`, a web UI's `detail` or `error`. */
function messageOf(data: unknown, status: number): string {
  if (typeof data === "object" && data !== null) {
    const record = data as Record<string, unknown>;
    for (const field of ["message", "detail", "error"]) {
      if (typeof record[field] === "string" && record[field]) return record[field] as string;
    }
  }
  return `the image server answered ${status}`;
}

async function readJson(response: Response): Promise<unknown> {
  const text = await response.text();
  try {
    return JSON.parse(text);
  } catch {
    throw new Error(response.ok ? "the image server's answer is not JSON" : `the image server answered ${response.status}`);
  }
}

async function requestJson(fetchFn: Fetch, url: string, init?: RequestInit): Promise<unknown> {
  const response = await fetchFn(url, init);
  const data = await readJson(response);
  if (!response.ok) throw new Error(messageOf(data, response.status));
  return data;
}

function post(body: unknown): RequestInit {
  return { method: "POST", headers: JSON_HEADERS, body: JSON.stringify(body) };
}

export function paintingProxyBase(chatBaseUrl: string): string {
  return `${chatBaseUrl}/public/chat`;
}

export async function readOptions(fetchFn: Fetch, base: string): Promise<{ sd_model_checkpoint?: string }> {
  return (await requestJson(fetchFn, `${base}/sdapi/v1/options`, { method: "GET", headers: JSON_HEADERS })) as {
    sd_model_checkpoint?: string;
  };
}

export async function switchCheckpoint(fetchFn: Fetch, base: string, model: string): Promise<void> {
  await fetchFn(`${base}/sdapi/v1/options`, post({ sd_model_checkpoint: model }));
}

export function postImages(fetchFn: Fetch, base: string, path: string, body: unknown): Promise<unknown> {
  return requestJson(fetchFn, `${base}${path}`, post(body));
}

export async function listModels(fetchFn: Fetch, base: string): Promise<{ id: string; label: string }[]> {
  const data = await requestJson(fetchFn, `${base}/sdapi/v1/sd-models`);
  if (!Array.isArray(data)) throw new Error("the model list is not a list");
  return data.map((model: { title: string; model_name: string }) => ({ id: model.title, label: model.model_name }));
}

export async function listSamplers(fetchFn: Fetch, base: string): Promise<{ id: string; name: string }[]> {
  const data = await requestJson(fetchFn, `${base}/sdapi/v1/samplers`);
  if (!Array.isArray(data)) throw new Error("the sampler list is not a list");
  return data.map((sampler: { name: string }) => ({ id: sampler.name, name: sampler.name }));
}

/** One page of the history. An answer that is not OK is still read if it is a list. */
export async function readHistoryPage(fetchFn: Fetch, base: string, limit: number, pageNum: number): Promise<HistoryGroupRecord[]> {
  const response = await fetchFn(`${base}/getHistoryImages`, post({ limit, pageNum }));
  const data = await readJson(response);
  if (!Array.isArray(data)) throw new Error(messageOf(data, response.status));
  return data.filter((group) => group && typeof group.id !== "undefined" && Array.isArray(group.images)) as HistoryGroupRecord[];
}

/** The answer is not looked at: the pictures leave the screen either way. */
export async function deleteImages(fetchFn: Fetch, base: string, ids: string[]): Promise<void> {
  await fetchFn(`${base}/deleteImages`, post(ids));
}

export async function fetchObject(fetchFn: Fetch, objectStoreUrl: string, path: string): Promise<Blob> {
  const response = await fetchFn(`${objectStoreUrl}/${path.replace(/^\/+/, "")}`);
  if (!response.ok) throw new Error(`the picture ${path} could not be read (${response.status})`);
  return response.blob();
}
