import Locale from "@/locales";

/** The chat commands, in the order the hint list shows them. */
export const CHAT_COMMAND_NAMES = ["new", "newm", "next", "prev", "clear", "del"] as const;
export type ChatCommandName = (typeof CHAT_COMMAND_NAMES)[number];

export type ChatCommands = Record<ChatCommandName, () => void>;

/** The command a submitted text names exactly, with or without one leading ":". */
export function commandOfText(text: string): ChatCommandName | undefined {
  const name = text.startsWith(":") ? text.slice(1) : text;
  return (CHAT_COMMAND_NAMES as readonly string[]).includes(name) ? (name as ChatCommandName) : undefined;
}

/** The command hints for a text beginning with ":": the commands whose names begin with the rest. */
export function commandHints(text: string): { title: string; content: string }[] {
  const prefix = text.slice(1);
  return CHAT_COMMAND_NAMES.filter((name) => name.startsWith(prefix)).map((name) => ({
    title: Locale.Chat.Commands[name],
    content: `:${name}`,
  }));
}
