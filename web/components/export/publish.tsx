"use client";

// Publishing to the share square: the exported messages are rendered once, off-screen, and
// each block's rendered text is what gets shared.
import Locale from "@/locales";
import { MarkdownView } from "@/components/markdown";
import { showModal } from "@/components/ui/modal";
import { mountDetached } from "@/components/ui/mount";
import { showToast } from "@/components/ui/toast";
import { copyToClipboard } from "@/components/ui/clipboard";
import type { ExportMessage } from "@/lib/export";
import { messageText } from "@/lib/records";
import { publishMessages as publishShared, shareFailureText } from "@/stores/share";

/** The link opens this long after the dialog shows it. */
export const OPEN_LINK_DELAY_MS = 800;
const RENDER_TIMEOUT_MS = 20_000;

/** Renders the messages off-screen and resolves with each block's role and rendered text. */
export function renderedTexts(messages: readonly ExportMessage[]): Promise<{ role: string; text: string }[]> {
  const mounted = mountDetached(
    <div aria-hidden>
      {messages.map((message, index) => (
        <div key={index} className="export-markdown" id={`${message.role}:${index}`}>
          <MarkdownView content={messageText(message)} />
        </div>
      ))}
    </div>,
  );
  mounted.container.style.cssText = "position:fixed;left:-10000px;top:0;width:800px;pointer-events:none";
  const started = Date.now();
  return new Promise((resolve, reject) => {
    const check = () => {
      const blocks = [...mounted.container.querySelectorAll<HTMLElement>(".export-markdown")];
      const ready = blocks.length === messages.length && !mounted.container.querySelector("[data-testid=markdown-loading]");
      if (ready) {
        const texts = blocks.map((block) => ({ role: block.id.slice(0, block.id.lastIndexOf(":")), text: block.innerText }));
        mounted.unmount();
        resolve(texts);
      } else if (Date.now() - started > RENDER_TIMEOUT_MS) {
        mounted.unmount();
        reject(new Error("the messages could not be rendered"));
      } else {
        requestAnimationFrame(check);
      }
    };
    requestAnimationFrame(check);
  });
}

function showLink(link: string): void {
  showModal({
    title: Locale.Export.ShareGPT,
    children: (
      <input
        readOnly
        value={link}
        data-testid="share-link"
        onClick={(event) => event.currentTarget.select()}
        className="w-full rounded-[10px] border border-black/10 bg-app-white px-3 py-2 text-sm dark:border-white/20"
      />
    ),
    actions: [
      <button key="copy" type="button" className="cursor-pointer rounded-[10px] bg-primary px-3 py-2 text-sm text-white" onClick={() => void copyToClipboard(link)}>
        {Locale.Chat.Actions.Copy}
      </button>,
    ],
  });
}

/**
 * Publishes the messages; shows the link and opens it 800 ms later. Failures are logged and
 * toasted; nothing of the conversation is lost either way.
 */
export async function publishMessages(messages: readonly ExportMessage[]): Promise<void> {
  if (messages.length === 0) return;
  let texts: { role: string; text: string }[];
  try {
    texts = await renderedTexts(messages);
  } catch (error) {
    console.error("[Share]", error);
    showToast(shareFailureText(error));
    return;
  }
  const published = await publishShared(texts.map(({ role, text }) => ({ role: role as ExportMessage["role"], content: text })));
  if (!published.ok) {
    showToast(published.message);
    return;
  }
  const { link } = published;
  if (!link) return;
  showLink(link);
  setTimeout(() => window.open(link, "_blank", "noopener"), OPEN_LINK_DELAY_MS);
}
