// Error notifications of the painting screen: stacked at the bottom right, at most six.
import { create } from "zustand";

export const MAX_NOTICES = 6;
export const NOTICE_MS = 6000;

interface Notice {
  id: number;
  text: string;
}

let nextId = 1;

export const useNotices = create<{ notices: Notice[]; push(text: string): void; dismiss(id: number): void }>((set) => ({
  notices: [],
  push(text) {
    const id = nextId++;
    set((s) => ({ notices: [...s.notices, { id, text }].slice(-MAX_NOTICES) }));
    setTimeout(() => set((s) => ({ notices: s.notices.filter((n) => n.id !== id) })), NOTICE_MS);
  },
  dismiss: (id) => set((s) => ({ notices: s.notices.filter((n) => n.id !== id) })),
}));
