// Accounts on the real local services for client tests: registers a user and logs in.

/** Registers `username` (password "password1") and returns a fresh access token. */
export async function signUp(chatBaseUrl: string, username: string): Promise<string> {
  const credentials = JSON.stringify({ username, password: "password1" });
  const headers = { "Content-Type": "application/json" };
  const registered = await fetch(`${chatBaseUrl}/sys/user/register`, { method: "POST", headers, body: credentials });
  if (!registered.ok) throw new Error(`register ${username}: HTTP ${registered.status}`);
  const login = await fetch(`${chatBaseUrl}/sys/login`, { method: "POST", headers, body: credentials });
  const token = ((await login.json()) as { result?: { token?: string } }).result?.token;
  if (!token) throw new Error(`login ${username} gave no token`);
  return token;
}

/** Where the service keeps `path` for the holder of `token`: the object path it signs. */
export async function storedObjectUrl(chatBaseUrl: string, token: string, path: string): Promise<string> {
  const answer = await fetch(`${chatBaseUrl}/storage/getPostUrlSignature`, {
    method: "POST",
    headers: { "X-Access-Token": token },
    body: path,
  });
  const url = ((await answer.json()) as { result: { url: string } }).result.url;
  return url.slice(0, url.indexOf("?"));
}

/** Settings that make password hashing cheap: these tests check uploads, not the hash. */
export const CHEAP_PASSWORDS = { QUORVEL_PASSWORD_OPS: "1", QUORVEL_PASSWORD_MEMORY_KIB: "8" };
