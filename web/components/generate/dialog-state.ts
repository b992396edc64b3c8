import { create } from "zustand";

/** Which of the screen's dialogs is open, and for which picture. */
export const useDialogs = create<{
  picture?: string;
  download?: string;
  settings: boolean;
  palette: boolean;
  set(patch: Partial<{ picture?: string; download?: string; settings: boolean; palette: boolean }>): void;
}>((set) => ({ settings: false, palette: false, set: (patch) => set(patch) }));
