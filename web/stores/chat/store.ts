import Locale from "@/locales";
import {
  makeDefaultAgent,
  makeEmptySession,
  type Agent,
  type ChatSession,
  type KnowBase,
} from "@/lib/records";
import { QUERY_CACHE_KEY } from "@/clients/cache-persistence";
import { copyGlobalModelConfig } from "@/stores/config";
import { currentToken } from "@/stores/access";
import { createPersistStore, deepClone, type PersistedState } from "@/stores/persist";
import { migrateByCopy, StoreKey, StoreVersion, unfinishedInputKey } from "@/stores/keys";
import { readStorage, removeStorage, writeStorage } from "@/stores/storage";
import { chatEnvironment } from "./environment";
import { chatControllers } from "./send/controllers";
import {
  copyIntoDatabase,
  mergeLegacyCopies,
  messagesInCacheDocument,
  withoutMessageEntries,
  type LegacyMessages,
} from "./legacy-messages";
import {
  dropSessionMessages,
  keepOnlySessionMessages,
  loadSessionMessages,
  restoreSessionMessages,
  setAsideSessionMessages,
  startMessageDb,
} from "./messages";

export interface ChatState {
  /** Newest first. */
  sessions: ChatSession[];
  currentSessionIndex: number;
}

/** How long the undo of a deleted session is offered. */
export const DELETE_UNDO_MS = 5000;

export function makeInitialChatState(): ChatState {
  return { sessions: [newEmptySession()], currentSessionIndex: 0 };
}

/** An empty session whose agent follows the global model settings of this moment. */
function newEmptySession(): ChatSession {
  return makeEmptySession(copyGlobalModelConfig());
}

/** A session as the store keeps it: its messages belong to the message owner. */
function withoutMessages(session: ChatSession): ChatSession {
  return Array.isArray(session.messages) && session.messages.length === 0 ? session : { ...session, messages: [] };
}

// Message bodies of the older stored form, kept in what "chat-store" writes until the
// message database holds them and has read them back.
const legacyBodies: LegacyMessages = new Map();

function storedChatState(state: PersistedState<ChatState>): PersistedState<ChatState> {
  if (legacyBodies.size === 0 || !Array.isArray(state.sessions)) return state;
  return {
    ...state,
    sessions: state.sessions.map((session) => {
      const legacy = legacyBodies.get(session?.id);
      return legacy ? { ...session, messages: legacy } : session;
    }),
  };
}

/** A change of one session; it may set fields, and replaces nested records rather than editing them. */
export type SessionChange = (session: ChatSession) => void;

/** Where the current index goes when the session at `from` is moved to `to`. */
export function indexAfterMove(current: number, from: number, to: number): number {
  if (current === from) return to;
  if (current > from && current <= to) return current - 1;
  if (current < from && current >= to) return current + 1;
  return current;
}

/** The current index after deleting `deleted` from a list that then holds `remaining` sessions. */
export function indexAfterDelete(current: number, deleted: number, remaining: number): number {
  return Math.max(0, Math.min(deleted < current ? current - 1 : current, remaining - 1));
}

/** The user's conversations ("chat-store"); the messages themselves live in the message cache. */
export const useChatStore = createPersistStore(
  makeInitialChatState(),
  (set, get) => {
    const data = () => chatEnvironment().data;

    /** Replaces the session with `id` by a changed copy; returns the copy. */
    const changeSession = (id: string, change: SessionChange): ChatSession | undefined => {
      let changed: ChatSession | undefined;
      set((state) => ({
        sessions: state.sessions.map((session) => {
          if (session.id !== id || changed) return session;
          changed = { ...session };
          change(changed);
          return changed;
        }),
      }));
      return changed;
    };

    const clampedIndex = (): number => {
      const { sessions, currentSessionIndex } = get();
      const index = Number.isInteger(currentSessionIndex) ? currentSessionIndex : 0;
      const clamped = Math.min(sessions.length - 1, Math.max(0, index));
      if (clamped !== currentSessionIndex) set({ currentSessionIndex: clamped });
      return clamped;
    };

    return {
      /** After sign-in: the service's sessions (the first one carrying its messages) replace the local ones. */
      initSessions(list: ChatSession[]) {
        const sessions = (Array.isArray(list) ? list : [])
          .filter((session) => typeof session === "object" && session !== null)
          .map((session): ChatSession => ({
            ...session,
            mask: makeDefaultAgent(copyGlobalModelConfig()),
            // The messages that came with a session go to the message owner (the account does that).
            messages: [],
          }));
        if (sessions.length === 0) sessions.push(newEmptySession());
        set({ sessions, currentSessionIndex: 0 });
        // The local sessions they replace cannot be reached any more; neither can their messages.
        void keepOnlySessionMessages(sessions.map((session) => session.id));
      },

      /** At sign-out: one new empty session; the messages of the user's sessions are removed. */
      clearSessions() {
        const fresh = newEmptySession();
        set({ sessions: [fresh], currentSessionIndex: 0 });
        void keepOnlySessionMessages([fresh.id]);
      },

      selectSession(index: number) {
        set({ currentSessionIndex: index });
      },

      /** Drag and drop in the session list; the current session stays current. */
      moveSession(from: number, to: number) {
        const { sessions, currentSessionIndex } = get();
        if (from === to || !sessions[from] || to < 0 || to >= sessions.length) return;
        const list = sessions.slice();
        const [moved] = list.splice(from, 1);
        list.splice(to, 0, moved);
        set({ sessions: list, currentSessionIndex: indexAfterMove(currentSessionIndex, from, to) });
      },

      /** A new session, first in the list and current; started from an agent and/or a knowledge base. */
      newSession(agent?: Agent, knowledge?: KnowBase): ChatSession {
        const session = newEmptySession();
        if (agent) {
          session.mask = { ...deepClone(agent), modelConfig: copyGlobalModelConfig() };
          session.topic = agent.name;
        }
        if (knowledge) {
          session.topic = knowledge.name;
          session.knowledge = knowledge;
        }
        set((state) => ({ sessions: [session, ...state.sessions], currentSessionIndex: 0 }));
        void data().addSession(session);
        return session;
      },

      /** The previous (-1) or next (+1) session, wrapping around. */
      nextSession(delta: number) {
        const count = get().sessions.length;
        const index = clampedIndex();
        set({ currentSessionIndex: (((index + delta) % count) + count) % count });
      },

      /**
       * Deletes a session at once (also on the service) and offers to undo it for five
       * seconds. Undo puts it back, here and, for a signed-in user, on the service.
       */
      deleteSession(index: number) {
        const { sessions, currentSessionIndex } = get();
        const wasOnly = sessions.length === 1;
        const deleted = sessions[index];
        if (!deleted) return;
        if (deleted.id) void data().deleteSession(deleted.id);
        let undone = false;
        removeStorage(unfinishedInputKey(deleted.id));

        const remaining = sessions.slice();
        remaining.splice(index, 1);
        let nextIndex = indexAfterDelete(currentSessionIndex, index, remaining.length);
        const replacement = wasOnly ? newEmptySession() : undefined;
        if (replacement) {
          nextIndex = 0;
          remaining.push(replacement);
        }
        const previouslyCurrent = sessions[currentSessionIndex]?.id;
        set({ sessions: remaining, currentSessionIndex: nextIndex });

        // The messages leave the database now and stay in memory while the undo is offered.
        void setAsideSessionMessages(deleted.id);
        setTimeout(() => {
          if (undone || get().sessions.some((s) => s.id === deleted.id)) return;
          // A reply still streaming into it has nowhere to go now.
          chatControllers.stopSession(deleted.id);
          void dropSessionMessages(deleted.id);
        }, DELETE_UNDO_MS + 1000);
        const undo = () => {
          undone = true;
          // Back into the list as it is now, so that changes made to other sessions in the
          // meantime (a reply that finished, a new session) are kept.
          const list = get().sessions.filter((s) => s.id !== replacement?.id && s.id !== deleted.id);
          list.splice(Math.min(index, list.length), 0, deleted);
          const current = list.findIndex((s) => s.id === previouslyCurrent);
          set({ sessions: list, currentSessionIndex: current >= 0 ? current : Math.min(index, list.length - 1) });
          void restoreSessionMessages(deleted.id).then(() => restoreOnService(deleted));
        };
        chatEnvironment().showToast(Locale.Home.DeleteToast, { text: Locale.Home.Revert, onClick: undo }, DELETE_UNDO_MS);
      },

      /** The current session; an index outside the list is clamped first, and the clamped value stored. */
      currentSession(): ChatSession {
        if (get().sessions.length === 0) set({ sessions: [newEmptySession()], currentSessionIndex: 0 });
        return get().sessions[clampedIndex()];
      },

      /** Changes the current session and stores it; when synced, sends the whole session to the service. */
      updateCurrentSession(change: SessionChange, synced = true) {
        const current = (get() as unknown as ChatOperations).currentSession();
        const changed = changeSession(current.id, change);
        if (changed && synced) void data().updateSession(changed);
      },

      /** Changes the session with `id`, wherever it is in the list and whichever is current. */
      updateSession(id: string, change: SessionChange, synced = true): ChatSession | undefined {
        const changed = changeSession(id, change);
        if (changed && synced) void data().updateSession(changed);
        return changed;
      },

      /** The session with `id`, if it is still in the list. */
      sessionById(id: string): ChatSession | undefined {
        return get().sessions.find((session) => session.id === id);
      },
    };
  },
  {
    name: StoreKey.Chat,
    version: StoreVersion[StoreKey.Chat],
    migrate: migrateByCopy,
    storedState: storedChatState,
  },
);

repairRestoredState();
moveMessagesOutOfLocalStorage();

export type ChatOperations = {
  initSessions(list: ChatSession[]): void;
  clearSessions(): void;
  selectSession(index: number): void;
  moveSession(from: number, to: number): void;
  newSession(agent?: Agent, knowledge?: KnowBase): ChatSession;
  nextSession(delta: number): void;
  deleteSession(index: number): void;
  currentSession(): ChatSession;
  updateCurrentSession(change: SessionChange, synced?: boolean): void;
  updateSession(id: string, change: SessionChange, synced?: boolean): ChatSession | undefined;
  sessionById(id: string): ChatSession | undefined;
};

// Undoing a delete that the service has already carried out: the session and the messages
// the cache still holds go back, so the undo also holds on the user's other devices.
async function restoreOnService(session: ChatSession) {
  const { data } = chatEnvironment();
  if (currentToken() === "") return;
  await data.addSession(session);
  for (const message of await loadSessionMessages(session.id)) await data.saveMessage({ ...message, sessionId: session.id });
}

// A stored list that is not a list, or is empty, would leave the chat screen with nothing
// to show; it becomes one empty session and the broken value is logged.
function repairRestoredState() {
  const stored: unknown = useChatStore.getState().sessions;
  const list = Array.isArray(stored) ? stored : [];
  const sessions = list.filter(
    (session): session is ChatSession => typeof session === "object" && session !== null && typeof session.id === "string",
  );
  if (sessions.length > 0 && sessions.length === list.length) return;
  console.error("[Chat] the stored sessions were unreadable; unreadable entries were dropped", stored);
  useChatStore.setState({ sessions: sessions.length > 0 ? sessions : [newEmptySession()], currentSessionIndex: 0 });
}

// The older stored form kept every message in "chat-store" and again in the saved query
// cache. The bodies leave the in-memory sessions at once; what "chat-store" writes keeps
// them, and the cache document keeps its lists, until the database has read them back.
function moveMessagesOutOfLocalStorage() {
  const fromStore: LegacyMessages = new Map();
  for (const session of useChatStore.getState().sessions) {
    if (Array.isArray(session.messages) && session.messages.length > 0) fromStore.set(session.id, session.messages);
  }
  const fromCache = messagesInCacheDocument(readStorage(QUERY_CACHE_KEY));
  for (const [id, list] of fromStore) legacyBodies.set(id, list);
  if (fromStore.size > 0) {
    useChatStore.setState({ sessions: useChatStore.getState().sessions.map(withoutMessages) });
  }
  const legacy = mergeLegacyCopies(fromStore, fromCache);
  if (legacy.size === 0) return;
  void startMessageDb(async (db) => {
    if (!(await copyIntoDatabase(db, legacy))) return;
    legacyBodies.clear();
    useChatStore.persist.save();
    const document = withoutMessageEntries(readStorage(QUERY_CACHE_KEY));
    if (document !== null) writeStorage(QUERY_CACHE_KEY, document);
    console.info(`[MessageDb] moved the messages of ${legacy.size} sessions out of local storage`);
  });
}
