"use client";

import { ArrowDownToLine, Eraser, Mic, MicOff, Settings2, Square, Volume2, VolumeX } from "lucide-react";
import { useSyncExternalStore, type ReactNode } from "react";
import Locale from "@/locales";
import { chatControllers } from "@/stores/chat/send";
import { toggleAsr, toggleClearContext, toggleTts } from "@/stores/chat";

function useHasPendingRequests(): boolean {
  return useSyncExternalStore(
    (listener) => chatControllers.subscribe(listener),
    () => chatControllers.hasPending(),
    () => false,
  );
}

function ActionChip({ label, icon, onClick, active }: { label: string; icon: ReactNode; onClick: () => void; active?: boolean }) {
  return (
    <button
      type="button"
      onClick={onClick}
      aria-label={label}
      aria-pressed={active}
      className="group/chip flex h-7 cursor-pointer items-center gap-1 rounded-full border border-black/10 bg-app-white px-2 text-xs shadow-[var(--card-shadow)] hover:border-primary dark:border-white/20"
    >
      {icon}
      <span className="hidden whitespace-nowrap group-hover/chip:inline">{label}</span>
    </button>
  );
}

export interface InputActionsProps {
  atBottom: boolean;
  asr: boolean;
  tts: boolean;
  scrollToLatest: () => void;
  openSessionSettings: () => void;
}

/** The row of small actions above the input box; each shows its text while hovered. */
export function InputActions({ atBottom, asr, tts, scrollToLatest, openSessionSettings }: InputActionsProps) {
  const pending = useHasPendingRequests();
  return (
    <div className="flex flex-wrap items-center gap-2 pb-2" data-testid="input-actions">
      {pending && <ActionChip label={Locale.Chat.InputActions.Stop} icon={<Square size={14} />} onClick={() => chatControllers.stopAll()} />}
      {atBottom ? (
        <ActionChip label={Locale.Chat.InputActions.Settings} icon={<Settings2 size={14} />} onClick={openSessionSettings} />
      ) : (
        <ActionChip label={Locale.Chat.InputActions.ToBottom} icon={<ArrowDownToLine size={14} />} onClick={scrollToLatest} />
      )}
      <ActionChip label={Locale.Chat.InputActions.Speech} icon={asr ? <Mic size={14} /> : <MicOff size={14} />} active={asr} onClick={toggleAsr} />
      <ActionChip label={Locale.Chat.InputActions.TTS} icon={tts ? <Volume2 size={14} /> : <VolumeX size={14} />} active={tts} onClick={toggleTts} />
      <ActionChip label={Locale.Chat.InputActions.Clear} icon={<Eraser size={14} />} onClick={toggleClearContext} />
    </div>
  );
}
