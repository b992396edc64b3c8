// Page object of the knowledge page ("/knowledge"): the bases, an open base's documents and an
// open document's segments, located by test id, role and text.

export const KNOWLEDGE_ROUTE = "/knowledge";

export const bases = (page) => page.getByTestId("knowledge-base");
export const base = (page, name) => bases(page).filter({ hasText: name });
export const documents = (page) => page.getByTestId("knowledge-document");
export const documentRow = (page, name) => documents(page).filter({ hasText: name });
export const segments = (page) => page.getByTestId("knowledge-segment");

/** Opens the page signed in with `storage` and waits for the base list. */
export async function openKnowledge(newPage, options) {
  const page = await newPage({ path: KNOWLEDGE_ROUTE, width: 1280, height: 800, ...options });
  await page.getByTestId("knowledge-bases").waitFor();
  return page;
}

/** Presses "新建" and returns the name of the base it made. */
export async function createBase(page) {
  const before = await bases(page).count();
  await page.getByTestId("knowledge-new-base").click();
  await bases(page).nth(before).waitFor();
  return `知识库${before + 1}`;
}

/** Picks a file in the open base's picker, as "添加文档" does. */
export async function addDocument(page, name, text, mimeType = "text/markdown") {
  await page.getByTestId("knowledge-file-picker").setInputFiles({ name, mimeType, buffer: Buffer.from(text) });
}

export const statusOf = (page, name) => documentRow(page, name).getByTestId("knowledge-document-status");
