// The inpainting service: every path below "<base>/api/v1". No authorization header.
// Failures reject with an Error whose message is the service's `errors` text (or the
// network's own text), which the editor shows after "Something went wrong: ".

export interface ModelRecord {
  name: string;
  path: string;
  model_type: string;
  support_controlnet: boolean;
  support_brushnet: boolean;
  support_strength: boolean;
  support_outpainting: boolean;
  support_powerpaint_v2: boolean;
  support_lcm_lora: boolean;
  is_single_file_diffusers: boolean;
  need_prompt: boolean;
  controlnets: string[];
  brushnets: string[];
}

export interface ServerConfig {
  plugins: { name: string }[];
  modelInfos: ModelRecord[];
  removeBGModel: string;
  removeBGModels: string[];
  realesrganModel: string;
  realesrganModels: string[];
  interactiveSegModel: string;
  interactiveSegModels: string[];
  enableFileManager: boolean;
  enableAutoSaving: boolean;
  enableControlnet: boolean;
  controlnetMethod: string;
  disableModelSwitch: boolean;
  isDesktop: boolean;
  samplers: string[];
}

export interface MediaEntry {
  name: string;
  width: number;
  height: number;
  ctime: number;
  mtime: number;
}

export type MediaTab = "input" | "output";
export type MaskOperation = "expand" | "shrink" | "reverse";
/** [x, y, label (1 positive, 0 negative), index] */
export type SegClick = [number, number, number, number];

/** The inpaint request body; field names are those the service reads. */
export type InpaintBody = Record<string, string | number | boolean | null>;

function api(base: string, path: string): string {
  return `${base}/api/v1${path.startsWith("/") ? path : `/${path}`}`;
}

/** The `errors` text of a failed answer, else its status line. */
async function failure(res: Response): Promise<Error> {
  const text = await res.text().catch(() => "");
  try {
    const body = JSON.parse(text) as { errors?: unknown };
    if (body && typeof body.errors === "string") return new Error(body.errors);
    if (body && body.errors !== undefined) return new Error(JSON.stringify(body.errors));
  } catch {
    // not JSON: fall through
  }
  return new Error(text.trim() || `${res.status} ${res.statusText}`);
}

async function send(url: string, init?: RequestInit): Promise<Response> {
  const res = await fetch(url, init);
  if (!res.ok) throw await failure(res);
  return res;
}

function postJson(url: string, body: unknown): Promise<Response> {
  return send(url, { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify(body) });
}

export async function fetchServerConfig(base: string): Promise<ServerConfig> {
  return (await send(api(base, "/server-config"))).json();
}

export async function fetchCurrentModel(base: string): Promise<ModelRecord> {
  return (await send(api(base, "/model"))).json();
}

/** The result picture and the seed the service reports in "X-Seed" (null when absent). */
export async function inpaint(base: string, body: InpaintBody): Promise<{ blob: Blob; seed: number | null }> {
  const res = await postJson(api(base, "/inpaint"), body);
  const seedText = res.headers.get("X-Seed");
  const seed = seedText !== null && /^-?\d+$/.test(seedText.trim()) ? Number.parseInt(seedText, 10) : null;
  return { blob: await res.blob(), seed };
}

export async function runPluginGenImage(base: string, name: string, image: string): Promise<Blob> {
  return (await postJson(api(base, "run_plugin_gen_image"), { name, image, scale: 1 })).blob();
}

export async function runPluginGenMask(base: string, name: string, image: string, clicks: SegClick[]): Promise<Blob> {
  return (await postJson(api(base, "run_plugin_gen_mask"), { name, image, clicks })).blob();
}

export async function adjustMask(base: string, mask: string, operate: MaskOperation, kernelSize: number): Promise<Blob> {
  return (await postJson(api(base, "/adjust_mask"), { mask, operate, kernel_size: kernelSize })).blob();
}

function formWith(file: File): FormData {
  const form = new FormData();
  form.append("file", file, file.name);
  return form;
}

export async function fetchGenInfo(base: string, file: File): Promise<{ prompt: string; negative_prompt: string }> {
  const res = await send(api(base, "/gen-info"), { method: "POST", body: formWith(file) });
  const body = (await res.json()) as { prompt?: unknown; negative_prompt?: unknown };
  return {
    prompt: typeof body.prompt === "string" ? body.prompt : "",
    negative_prompt: typeof body.negative_prompt === "string" ? body.negative_prompt : "",
  };
}

/** Rejects with the answer's text when saving fails. */
export async function saveImage(base: string, file: File): Promise<void> {
  const res = await fetch(api(base, "/save_image"), { method: "POST", body: formWith(file) });
  if (!res.ok) throw new Error((await res.text().catch(() => "")) || `${res.status} ${res.statusText}`);
}

export async function fetchMedias(base: string, tab: MediaTab): Promise<MediaEntry[]> {
  return (await send(`${api(base, "medias")}?tab=${tab}`)).json();
}

export function mediaThumbnailUrl(base: string, tab: MediaTab, name: string, width: number, height: number): string {
  return `${api(base, "/media_thumbnail_file")}?tab=${tab}&filename=${encodeURIComponent(name)}&width=${width}&height=${height}`;
}

/** The picture as a file; its type is the answer's Content-Type (default "image/png"). */
export async function fetchMediaFile(base: string, tab: MediaTab, name: string): Promise<File> {
  const res = await send(`${api(base, "/media_file")}?tab=${tab}&filename=${encodeURIComponent(name)}`);
  const type = res.headers.get("Content-Type") || "image/png";
  return new File([await res.blob()], name, { type });
}

/** Tells the desktop build's local server the window is still open; failures do not matter. */
export function pingKeepAlive(origin: string): void {
  void fetch(`${origin}/flaskwebgui-keep-server-alive`, { cache: "no-store" }).catch(() => {});
}
