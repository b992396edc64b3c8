// Page object of the share pages ("/share", "/share/chat?id=", "/share/save") and helpers that
// put conversations, users and comments on the local services directly.

export const SHARE_PATH = "/public/share/conversations";

async function call(urls, method, path, { body, token, headers = {} } = {}) {
  const response = await fetch(`${urls.chat}${path}`, {
    method,
    headers: { "Content-Type": "application/json", ...(token !== undefined ? { "X-Access-Token": token } : {}), ...headers },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const answer = await response.json();
  if (!response.ok) throw new Error(`${method} ${path}: ${response.status} ${JSON.stringify(answer)}`);
  return answer;
}

/** Publishes items ([from, value] pairs); returns {id, deleteKey}. */
export function publish(urls, title, items) {
  return call(urls, "POST", SHARE_PATH, { body: { avatar: null, title, content: { items: items.map(([from, value]) => ({ from, value })) } } });
}

/** Registers and signs in a user; returns the token. */
export async function signUp(urls, username) {
  await call(urls, "POST", "/sys/user/register", { body: { username, password: "password1" } });
  const login = await call(urls, "POST", "/sys/login", { body: { username, password: "password1" } });
  return login.result.token;
}

export function comment(urls, token, id, position, content) {
  return call(urls, "POST", `/api/share/conversations/${id}/comments`, { token, body: { position, content } });
}

/** Local storage of a signed-in user. */
export function signedInStorage(token, username) {
  return { "access-control": JSON.stringify({ state: { token, username }, version: 2 }) };
}

export async function openShareView(newPage, id, options = {}) {
  const page = await newPage({ width: 1280, height: 800, ...options, path: `/share/chat?id=${id}` });
  await page.getByTestId("share-item").first().waitFor();
  return page;
}

export const items = (page) => page.getByTestId("share-item");
export const cards = (page) => page.getByTestId("share-card");

/**
 * Watches a page for hostile effects, from before its next page load on: pwned() calls, dialogs,
 * windows on foreign addresses. `check(assert, address)` asserts none happened and that the page
 * is still at `address`.
 */
export async function watchForHostility(page) {
  const arm = () => {
    window.__pwned = 0;
    window.pwned = () => window.__pwned++;
    window.opener = { pwned: window.pwned };
  };
  await page.addInitScript(arm);
  await page.evaluate(arm);
  const dialogs = [];
  page.on("dialog", async (dialog) => {
    dialogs.push(dialog.message());
    await dialog.dismiss();
  });
  const popups = [];
  page.context().on("page", (popup) => popups.push(popup.url()));
  return {
    async check(assert, address = page.url()) {
      assert.equal(await page.evaluate(() => window.__pwned), 0, "no payload ran");
      assert.deepEqual(dialogs, [], "no dialog opened");
      assert.equal(page.url().replace(/#.*$/, ""), address.replace(/#.*$/, ""), "the page did not move");
      const origin = new URL(page.url()).origin;
      assert.deepEqual(popups.filter((url) => !url.startsWith(origin) && url !== "about:blank"), [], "no window on a hostile address");
    },
  };
}
