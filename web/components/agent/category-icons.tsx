import { Bot, Briefcase, Code, Coffee, GraduationCap, Heart, PenLine, Smile, Star, type LucideIcon } from "lucide-react";

const ICONS: Record<string, LucideIcon> = {
  chosen: Star,
  fun: Smile,
  work: Briefcase,
  draft: PenLine,
  life: Coffee,
  emotion: Heart,
  study: GraduationCap,
  tech: Code,
};

/** The icon of an agent category; a plain bot for an agent without a known one. */
export function CategoryIcon({ category, size = 16 }: { category: string | null | undefined; size?: number }) {
  const Icon = (category && ICONS[category]) || Bot;
  return <Icon size={size} aria-hidden />;
}
