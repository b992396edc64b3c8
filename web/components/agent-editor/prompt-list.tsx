"use client";

import { CirclePlus, Trash2 } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { IconButton } from "@/components/ui/button";
import { Select } from "@/components/ui/select";
import { MESSAGE_ROLES, type Agent, type MessageRole } from "@/lib/records";
import { cn } from "@/lib/utils";
import Locale from "@/locales";
import { KnowledgeText } from "@/locales/knowledge";
import {
  addFirstPrompt,
  insertPromptAfter,
  promptText,
  removePrompt,
  rowsFor,
  setPromptRole,
  setPromptText,
} from "./editor-model";

const ROLE_LABELS: Record<MessageRole, string> = {
  system: Locale.Mask.Role.System,
  user: Locale.Mask.Role.User,
  assistant: Locale.Mask.Role.Assistant,
};

export interface PromptListProps {
  agent: Agent;
  readOnly: boolean;
  onChange: (agent: Agent) => void;
}

/** The preset prompts: role, text and, when editable, insert and remove controls. */
export function PromptList({ agent, readOnly, onChange }: PromptListProps) {
  if (readOnly && agent.context.length === 0) return <p className="text-sm opacity-70">{KnowledgeText.Agent.None}</p>;
  return (
    <div className="flex flex-col gap-2" data-testid="agent-prompts">
      {agent.context.map((prompt, index) => (
        <div key={prompt.id ?? index} className="group flex flex-col gap-1" data-testid="agent-prompt">
          <div className="flex items-start gap-2">
            {readOnly ? (
              <span className="w-14 shrink-0 pt-1.5 text-sm opacity-70">{ROLE_LABELS[prompt.role]}</span>
            ) : (
              <Select
                className="w-20 shrink-0"
                value={prompt.role}
                aria-label={Locale.A11y.Role}
                onChange={(event) => onChange(setPromptRole(agent, index, event.target.value as MessageRole))}
              >
                {MESSAGE_ROLES.map((role) => (
                  <option key={role} value={role}>
                    {ROLE_LABELS[role]}
                  </option>
                ))}
              </Select>
            )}
            <PromptText
              text={promptText(prompt)}
              readOnly={readOnly}
              onCommit={(text) => onChange(setPromptText(agent, index, text))}
            />
            {!readOnly && (
              <IconButton
                aria-label={KnowledgeText.Agent.RemovePrompt}
                variant="danger"
                icon={<Trash2 size={16} />}
                // Wide windows show it while the pointer is over the prompt; narrow ones always.
                className="sm:opacity-0 sm:group-hover:opacity-100 sm:focus-visible:opacity-100"
                onClick={() => onChange(removePrompt(agent, index))}
              />
            )}
          </div>
          {!readOnly && (
            <button
              type="button"
              aria-label={KnowledgeText.Agent.InsertPrompt}
              title={KnowledgeText.Agent.InsertPrompt}
              className="flex h-4 cursor-pointer items-center justify-center opacity-40 hover:opacity-100 focus-visible:opacity-100"
              onClick={() => onChange(insertPromptAfter(agent, index))}
            >
              <CirclePlus size={14} />
            </button>
          )}
        </div>
      ))}
      {!readOnly && agent.context.length === 0 && (
        <IconButton
          bordered
          className="w-full"
          icon={<CirclePlus size={16} />}
          text={KnowledgeText.Agent.AddPrompt}
          onClick={() => onChange(addFirstPrompt(agent))}
        />
      )}
    </div>
  );
}

/**
 * The text of one prompt. Its height follows its lines: recomputed at the first change of a
 * burst of typing and again 100 ms after the last. The text reaches the prompt on blur.
 */
function PromptText({ text, readOnly, onCommit }: { text: string; readOnly: boolean; onCommit: (text: string) => void }) {
  const [value, setValue] = useState(text);
  const [rows, setRows] = useState(() => rowsFor(text));
  const settle = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => setValue(text), [text]);
  useEffect(() => () => clearTimeout(settle.current), []);
  return (
    <textarea
      className={cn(
        "min-w-0 flex-1 resize-none rounded-[10px] border border-black/10 bg-transparent px-2.5 py-1.5 text-sm outline-none focus:border-primary dark:border-white/20",
        readOnly && "border-transparent",
      )}
      rows={rows}
      value={value}
      readOnly={readOnly}
      onChange={(event) => {
        const next = event.target.value;
        setValue(next);
        if (settle.current === undefined) setRows(rowsFor(next));
        clearTimeout(settle.current);
        settle.current = setTimeout(() => {
          settle.current = undefined;
          setRows(rowsFor(next));
        }, 100);
      }}
      onBlur={() => {
        if (!readOnly && value !== text) onCommit(value);
      }}
    />
  );
}
