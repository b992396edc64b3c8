// The picture gallery on the chat service: one list per category and a keyword search.
// No authorization header; the pictures come from the object store.

export interface GalleryRecord {
  title: string;
  thumb: string;
  path: string;
}

export interface GalleryEntry {
  src: string;
  origin: string;
  name: string;
  width: number;
  height: number;
}

async function post<T>(url: string, body: unknown): Promise<T> {
  const res = await fetch(url, { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify(body) });
  const text = await res.text();
  let data: { success?: boolean; result?: unknown; message?: unknown } | undefined;
  try {
    data = JSON.parse(text);
  } catch {
    throw new Error(`${res.status} ${res.statusText}`);
  }
  if (!res.ok || !data || data.success === false) {
    throw new Error(typeof data?.message === "string" && data.message ? data.message : `${res.status} ${res.statusText}`);
  }
  return data.result as T;
}

export async function listGalleryImages(chatBase: string, category: string): Promise<GalleryRecord[]> {
  const result = await post<{ records?: GalleryRecord[] }>(`${chatBase}/public/gallery/listImages`, { category });
  return Array.isArray(result?.records) ? result.records : [];
}

export async function searchGalleryMedia(chatBase: string, keyword: string): Promise<GalleryRecord[]> {
  const result = await post<GalleryRecord[]>(`${chatBase}/public/gallery/searchMedia`, { keyword });
  return Array.isArray(result) ? result : [];
}

/** What the dialog lays out: every entry 512 × 250. */
export function galleryEntry(objectStoreUrl: string, record: GalleryRecord): GalleryEntry {
  return {
    src: `${objectStoreUrl}/${record.thumb}`,
    origin: `${objectStoreUrl}/${record.path}`,
    name: record.title,
    width: 512,
    height: 250,
  };
}

/** The chosen picture as a file named after its title, always labelled "image/jpeg". */
export async function fetchGalleryPicture(entry: GalleryEntry): Promise<File> {
  const res = await fetch(entry.origin);
  if (!res.ok) throw new Error(`${res.status} ${res.statusText}`);
  return new File([await res.blob()], entry.name, { type: "image/jpeg" });
}
