/** The Base64 text of some bytes (no data-URL prefix). */
export async function blobToBase64(blob: Blob): Promise<string> {
  const bytes = new Uint8Array(await blob.arrayBuffer());
  let binary = "";
  const chunk = 0x8000;
  for (let i = 0; i < bytes.length; i += chunk) binary += String.fromCharCode(...bytes.subarray(i, i + chunk));
  return btoa(binary);
}

/** Bytes from Base64 text, or from the part of a data URL after ";base64,". */
export function base64ToBlob(text: string, type: string): Blob {
  const marker = text.indexOf(";base64,");
  const payload = marker >= 0 ? text.slice(marker + ";base64,".length) : text;
  const binary = atob(payload.replace(/\s+/g, ""));
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return new Blob([bytes], { type });
}
