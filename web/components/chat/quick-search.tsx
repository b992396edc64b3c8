"use client";

import { Command } from "cmdk";
import { History, LayoutGrid, MessageSquare } from "lucide-react";
import { useRouter } from "next/navigation";
import { useEffect, useState, type ReactNode } from "react";
import { agentKindEntries, AGENT_KINDS_GROUP, usePublicAgentEntries, type PaletteEntry } from "@/components/palette-agents";
import { NAV_ENTRIES } from "@/lib/navigation";
import { useChatStore } from "@/stores/chat";

export const PALETTE_PLACEHOLDER = "输入文字搜索...";
export const PALETTE_EMPTY = "无结果.";
const SESSIONS_LABEL = "对话";
const RECENT_GROUP = "最近对话";
const APPS_GROUP = "应用";
const RECENT_COUNT = 5;

function Item({ entry, onChoose }: { entry: PaletteEntry; onChoose: (entry: PaletteEntry) => void }) {
  return (
    <Command.Item
      value={entry.value}
      keywords={entry.keywords}
      onSelect={() => onChoose(entry)}
      className="flex cursor-pointer items-center gap-2 rounded-md px-2 py-1.5 text-sm data-[selected=true]:bg-hover"
    >
      <span className="flex size-4 shrink-0 items-center justify-center opacity-70">{entry.icon}</span>
      <span className="min-w-0 flex-1 truncate">{entry.title}</span>
      <span className="shrink-0 text-xs opacity-80">{entry.label}</span>
    </Command.Item>
  );
}

function Group({ heading, children }: { heading: string; children: ReactNode }) {
  return (
    <Command.Group heading={heading} className="[&_[cmdk-group-heading]]:px-2 [&_[cmdk-group-heading]]:py-1 [&_[cmdk-group-heading]]:text-xs [&_[cmdk-group-heading]]:opacity-70">
      {children}
    </Command.Group>
  );
}

/** The quick search over sessions, agents, agent kinds and the application's pages. */
export function QuickSearch({ open, onOpenChange }: { open: boolean; onOpenChange: (open: boolean) => void }) {
  const router = useRouter();
  const [search, setSearch] = useState("");
  const sessions = useChatStore((state) => state.sessions);
  const agentEntries = usePublicAgentEntries();

  useEffect(() => {
    if (!open) setSearch("");
  }, [open]);

  const actions = { navigate: (path: string) => router.push(path), close: () => onOpenChange(false) };
  const choose = (entry: PaletteEntry) => entry.perform(actions);

  const sessionEntry = (label: string) => (session: (typeof sessions)[number]): PaletteEntry => ({
    id: session.id,
    value: `${session.topic}${session.id}`,
    icon: label === RECENT_GROUP ? <History size={14} /> : <MessageSquare size={14} />,
    title: session.topic,
    label,
    perform: ({ navigate, close }) => {
      const index = useChatStore.getState().sessions.findIndex((s) => s.id === session.id);
      if (index >= 0) useChatStore.getState().selectSession(index);
      navigate("/chat");
      close();
    },
  });

  const appEntries: PaletteEntry[] = NAV_ENTRIES.map((entry) => ({
    id: entry.href,
    value: `${entry.title} ${entry.en}`,
    keywords: entry.keywords,
    icon: <LayoutGrid size={14} />,
    title: `${entry.title} (${entry.en})`,
    label: APPS_GROUP,
    perform: ({ navigate, close }) => {
      navigate(entry.href);
      close();
    },
  }));

  const searching = search.trim() !== "";
  return (
    <Command.Dialog
      open={open}
      onOpenChange={onOpenChange}
      label={PALETTE_PLACEHOLDER}
      overlayClassName="fixed inset-0 z-[9000] bg-black/30"
      contentClassName="fixed left-1/2 top-[15vh] z-[9001] w-[90vw] max-w-[560px] -translate-x-1/2 overflow-hidden rounded-[12px] bg-app-white text-app-black shadow-[var(--shadow)]"
    >
      <Command.Input
        value={search}
        onValueChange={setSearch}
        placeholder={PALETTE_PLACEHOLDER}
        className="w-full border-b border-black/10 bg-transparent px-4 py-3 text-sm outline-none dark:border-white/20"
      />
      <Command.List className="max-h-[400px] overflow-y-auto p-2" data-testid="palette-list">
        <Command.Empty className="p-4 text-center text-sm opacity-70">{PALETTE_EMPTY}</Command.Empty>
        {searching && (
          <Group heading={SESSIONS_LABEL}>
            {sessions.map(sessionEntry(SESSIONS_LABEL)).map((entry) => <Item key={`s-${entry.id}`} entry={entry} onChoose={choose} />)}
          </Group>
        )}
        {searching && agentEntries.length > 0 && (
          <Group heading="助理">
            {agentEntries.map((entry) => <Item key={`a-${entry.id}`} entry={{ ...entry, label: entry.label.endsWith("助理") ? entry.label : `${entry.label}助理` }} onChoose={choose} />)}
          </Group>
        )}
        <Group heading={RECENT_GROUP}>
          {sessions.slice(0, RECENT_COUNT).map(sessionEntry(RECENT_GROUP)).map((entry) => (
            <Item key={`r-${entry.id}`} entry={{ ...entry, value: `${RECENT_GROUP} ${entry.value}` }} onChoose={choose} />
          ))}
        </Group>
        <Group heading={AGENT_KINDS_GROUP}>
          {agentKindEntries().map((entry) => <Item key={`k-${entry.id}`} entry={entry} onChoose={choose} />)}
        </Group>
        <Group heading={APPS_GROUP}>
          {appEntries.map((entry) => <Item key={`n-${entry.id}`} entry={entry} onChoose={choose} />)}
        </Group>
      </Command.List>
    </Command.Dialog>
  );
}
