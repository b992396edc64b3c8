"use client";

// The working copies of the editor dialogs of one page: one per agent opened for changes and
// one for the new-agent dialog. A copy lives while the page is open, so edits survive closing a
// dialog without "完成"; saving drops it (the new-agent copy starts again as a fresh agent).
import { useCallback, useState } from "react";
import { makeNewAgent, type Agent } from "@/lib/records";

export const NEW_AGENT = "new";

export interface WorkingCopies {
  /** The copy of a dialog: the edited one, else the agent as listed (or a fresh new agent). */
  copyOf: (key: string, listed?: Agent) => Agent | undefined;
  change: (key: string, agent: Agent) => void;
  /** After a save: the copy is dropped, and the new-agent dialog starts over. */
  saved: (key: string) => void;
}

export function useWorkingCopies(): WorkingCopies {
  const [copies, setCopies] = useState<Record<string, Agent>>(() => ({ [NEW_AGENT]: makeNewAgent() }));
  const copyOf = useCallback((key: string, listed?: Agent) => copies[key] ?? listed, [copies]);
  const change = useCallback((key: string, agent: Agent) => setCopies((all) => ({ ...all, [key]: agent })), []);
  const saved = useCallback(
    (key: string) =>
      setCopies((all) => {
        const next = { ...all };
        if (key === NEW_AGENT) next[NEW_AGENT] = makeNewAgent();
        else delete next[key];
        return next;
      }),
    [],
  );
  return { copyOf, change, saved };
}
