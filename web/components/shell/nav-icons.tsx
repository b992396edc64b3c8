import { Bot, CircleHelp, Download, Library, MessageCircle, Palette, Share2, type LucideIcon } from "lucide-react";

/** The icon of each navigation entry, by its href. */
export const NAV_ICONS: Record<string, LucideIcon> = {
  "/agent": Bot,
  "/chat": MessageCircle,
  "/share": Share2,
  "/knowledge": Library,
  "/paint": Palette,
  "/help": CircleHelp,
};

export const DownloadIcon = Download;
