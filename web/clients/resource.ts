// Reading our own resources by address: pictures (http, blob: or data: addresses) and data
// files of the export. Every read rejects on an answer that is not a success.

export async function readBlob(url: string): Promise<Blob> {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`HTTP ${response.status} for ${url.slice(0, 100)}`);
  return response.blob();
}

export async function readJson(url: string): Promise<unknown> {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`HTTP ${response.status} for ${response.url}`);
  return response.json();
}
