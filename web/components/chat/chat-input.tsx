"use client";

import { Send, X } from "lucide-react";
import { forwardRef, useEffect, useImperativeHandle, useMemo, useRef, useState, type ClipboardEvent, type KeyboardEvent } from "react";
import Locale from "@/locales";
import { LoadingDots } from "@/components/markdown";
import { compressImage } from "@/lib/image";
import { usePromptHints, type Hint } from "@/stores/prompt-hints";
import { autoGrowTextareaRows } from "@/lib/textarea";
import { hintChangeForText, moveHintSelection } from "@/components/chat/screen/hints";
import { isSubmitKeyPress } from "@/components/chat/screen/submit-key";
import { boundedInputRows, leadingTrailing, MAX_PICTURE_LENGTH, withAttachments } from "@/components/chat/screen/input-rules";
import { readStorage } from "@/stores/storage";
import { LocalKey } from "@/stores/keys";
import type { SubmitKey } from "@/stores/config";
import { cn } from "@/lib/utils";
import { HintList } from "./hint-list";
import { chatPlugIns } from "./plug-ins";

export interface ChatInputHandle {
  focus(): void;
}

export interface ChatInputProps {
  input: string;
  setInput: (text: string) => void;
  submitKey: SubmitKey;
  narrowScreen: boolean;
  /** Speech input mode: a hold-to-talk button instead of the box. */
  asr: boolean;
  /**
   * Sends or runs the text; returns true when the text was taken (box and pictures are cleared).
   * A `spoken` sentence leaves the box's own text alone: it comes back when speech input ends.
   */
  submit: (text: string, attachments: string[], options?: { spoken?: boolean }) => boolean;
  runCommand: (name: string) => boolean;
  /** Focus or a click in the box shows the latest messages. */
  scrollToLatest: () => void;
}

// A composition the window saw start and not yet end; some input methods report the
// confirming Enter without the event's own composing flag.
function useWindowComposition() {
  const composing = useRef(false);
  useEffect(() => {
    const start = () => (composing.current = true);
    const end = () => (composing.current = false);
    window.addEventListener("compositionstart", start);
    window.addEventListener("compositionend", end);
    return () => {
      window.removeEventListener("compositionstart", start);
      window.removeEventListener("compositionend", end);
    };
  }, []);
  return composing;
}

function insertLineBreak(box: HTMLTextAreaElement, setInput: (text: string) => void) {
  const { selectionStart, selectionEnd, value } = box;
  const next = value.slice(0, selectionStart) + "\n" + value.slice(selectionEnd);
  setInput(next);
  requestAnimationFrame(() => box.setSelectionRange(selectionStart + 1, selectionStart + 1));
}

/** The input panel's box with its hints, pictures, send button and speech button. */
export const ChatInput = forwardRef<ChatInputHandle, ChatInputProps>(function ChatInput(props, ref) {
  const { input, setInput, submitKey, narrowScreen, submit, runCommand } = props;
  const boxRef = useRef<HTMLTextAreaElement>(null);
  const [hints, setHintsState] = useState<Hint[]>([]);
  const [selected, setSelected] = useState(0);
  const [attachments, setAttachments] = useState<string[]>([]);
  const [uploading, setUploading] = useState(false);
  const [rows, setRows] = useState(narrowScreen ? 2 : 3);
  const [pressed, setPressed] = useState(false);
  const composing = useWindowComposition();

  const setHints = (list: Hint[]) => {
    setHintsState(list);
    setSelected(0);
  };
  const promptHints = usePromptHints(setHints);

  useImperativeHandle(ref, () => ({ focus: () => boxRef.current?.focus() }), []);

  const measureRows = useMemo(
    () =>
      leadingTrailing(() => {
        if (boxRef.current) setRows(boundedInputRows(autoGrowTextareaRows(boxRef.current), narrowScreen));
      }, 100),
    [narrowScreen],
  );
  useEffect(() => {
    measureRows();
  }, [input, measureRows]);
  useEffect(() => () => measureRows.cancel(), [measureRows]);

  const onChange = (text: string) => {
    setInput(text);
    const change = hintChangeForText(text);
    if (change.kind === "set") setHints(change.hints);
    promptHints.inputChanged(text);
  };

  const send = (text: string) => {
    if (submit(text, attachments)) {
      setHints([]);
      setAttachments([]);
    }
  };

  const focus = () => boxRef.current?.focus();
  const pick = (hint: Hint) => promptHints.pick(hint, { runCommand, clearHints: () => setHints([]), setInput, focusInput: focus });

  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    const native = event.nativeEvent;
    const modified = event.ctrlKey || event.altKey || event.metaKey;
    if (hints.length > 0 && !modified) {
      if (event.key === "ArrowUp" || event.key === "ArrowDown") {
        event.preventDefault();
        setSelected((index) => moveHintSelection(index, hints.length, event.key as "ArrowUp" | "ArrowDown"));
        return;
      }
      if (event.key === "Enter" && !native.isComposing && native.keyCode !== 229 && !composing.current) {
        event.preventDefault();
        const hint = hints[selected];
        if (hint) pick(hint);
        return;
      }
    }
    if (event.key === "ArrowUp" && input.length === 0 && !modified) {
      event.preventDefault();
      setInput(readStorage(LocalKey.LastInput) ?? "");
      return;
    }
    const press = { key: event.key, keyCode: native.keyCode, altKey: event.altKey, ctrlKey: event.ctrlKey, shiftKey: event.shiftKey, metaKey: event.metaKey, isComposing: native.isComposing };
    if (isSubmitKeyPress(press, submitKey, composing.current, hints.length > 0)) {
      event.preventDefault();
      send(input);
      return;
    }
    // The box inserts a line break for a bare or shifted Enter by itself; with the other
    // modifiers it would do nothing, and every Enter that does not send makes a new line.
    if (event.key === "Enter" && modified && !native.isComposing && native.keyCode !== 229 && !composing.current) {
      event.preventDefault();
      insertLineBreak(event.currentTarget, setInput);
    }
  };

  const onPaste = (event: ClipboardEvent<HTMLTextAreaElement>) => {
    const files = Array.from(event.clipboardData?.items ?? [])
      .filter((item) => item.kind === "file" && item.type.startsWith("image/"))
      .map((item) => item.getAsFile())
      .filter((file): file is File => file !== null);
    if (files.length === 0) return;
    event.preventDefault();
    setUploading(true);
    void Promise.all(
      files.map((file) =>
        compressImage(file, MAX_PICTURE_LENGTH - 1).catch((error: unknown) => {
          console.error("[Chat] a pasted picture could not be read", error);
          return undefined;
        }),
      ),
    )
      .then((urls) => setAttachments((current) => withAttachments(current, urls.filter((url): url is string => !!url))))
      .finally(() => setUploading(false));
  };

  // Held by a pointer or by Space/Enter; the ref sees a release that comes before the re-render.
  const talking = useRef(false);
  const startTalk = () => {
    if (talking.current) return;
    talking.current = true;
    setPressed(true);
    chatPlugIns().speech?.startSpeechRecognition((sentence) => submit(sentence, [], { spoken: true }));
  };
  const stopTalk = () => {
    if (!talking.current) return;
    talking.current = false;
    setPressed(false);
    chatPlugIns().speech?.stopSpeechRecognition();
  };
  // Speech input can end while the button is held (no microphone): the next time it starts released.
  useEffect(() => {
    if (!props.asr) stopTalk();
    // eslint-disable-next-line react-hooks/exhaustive-deps -- stopTalk only reads refs
  }, [props.asr]);
  const isTalkKey = (event: KeyboardEvent<HTMLButtonElement>) => event.key === " " || event.key === "Enter";

  return (
    <div className="relative">
      <HintList hints={hints} selected={selected} onSelect={setSelected} onPick={pick} />
      {props.asr ? (
        <button
          type="button"
          data-testid="push-to-talk"
          aria-pressed={pressed}
          onPointerDown={(event) => event.button === 0 && startTalk()}
          onPointerUp={stopTalk}
          onPointerLeave={stopTalk}
          onPointerCancel={stopTalk}
          onKeyDown={(event) => {
            if (!isTalkKey(event)) return;
            event.preventDefault();
            if (!event.repeat) startTalk();
          }}
          onKeyUp={(event) => {
            if (!isTalkKey(event)) return;
            event.preventDefault();
            stopTalk();
          }}
          onBlur={stopTalk}
          onContextMenu={(event) => event.preventDefault()}
          className={cn(
            "w-full cursor-pointer touch-none select-none rounded-[10px] border border-black/10 py-3 text-sm dark:border-white/20",
            pressed ? "bg-primary text-white" : "bg-app-white hover:bg-hover",
          )}
        >
          {Locale.Chat.PushTalk}
        </button>
      ) : (
        <div className="flex flex-col rounded-[10px] border border-black/10 bg-app-white focus-within:border-primary dark:border-white/20">
          {(attachments.length > 0 || uploading) && (
            <div className="flex gap-2 px-3 pt-3" data-testid="attachments">
              {attachments.map((url, i) => (
                <div key={i} className="group/att relative size-16 overflow-hidden rounded-md" data-testid="attachment">
                  {/* eslint-disable-next-line @next/next/no-img-element -- data URLs */}
                  <img src={url} alt="" className="size-16 object-cover" />
                  <button
                    type="button"
                    aria-label={Locale.Chat.Actions.Delete}
                    onClick={() => setAttachments((list) => list.filter((_, j) => j !== i))}
                    className="absolute inset-0 hidden cursor-pointer items-center justify-center bg-black/40 text-white group-hover/att:flex"
                  >
                    <X size={16} />
                  </button>
                </div>
              ))}
              {uploading && (
                <div className="flex size-16 items-center justify-center" data-testid="uploading">
                  <LoadingDots />
                </div>
              )}
            </div>
          )}
          <div className="flex items-end gap-2 p-2">
            <textarea
              ref={boxRef}
              data-testid="chat-input"
              value={input}
              rows={rows}
              placeholder={Locale.Chat.Input(submitKey)}
              onChange={(event) => onChange(event.target.value)}
              onKeyDown={onKeyDown}
              onPaste={onPaste}
              onFocus={props.scrollToLatest}
              onClick={props.scrollToLatest}
              className="min-w-0 flex-1 resize-none bg-transparent px-1 py-1 text-sm outline-none"
            />
            <button
              type="button"
              onClick={() => send(input)}
              className="flex shrink-0 cursor-pointer items-center gap-1 rounded-[10px] bg-primary px-3 py-2 text-sm text-white hover:opacity-90"
            >
              <Send size={14} />
              {!narrowScreen && <span>{Locale.Chat.Send}</span>}
            </button>
          </div>
        </div>
      )}
    </div>
  );
});
