"use client";

import * as DropdownMenu from "@radix-ui/react-dropdown-menu";
import { Monitor, Moon, Sun } from "lucide-react";
import { useTheme } from "next-themes";
import Locale from "@/locales";
import { useAppConfig } from "@/stores/config";
import { toProviderTheme, type ThemeSetting } from "@/lib/theme";

const CHOICES: { setting: ThemeSetting; icon: typeof Sun }[] = [
  { setting: "light", icon: Sun },
  { setting: "dark", icon: Moon },
  { setting: "auto", icon: Monitor },
];

/**
 * The light / dark / system menu. A choice goes both to the theme provider and
 * to the app configuration, where "system" is stored as "auto".
 */
export function ThemeSwitch() {
  const { setTheme, resolvedTheme } = useTheme();
  const update = useAppConfig((config) => config.update);

  const choose = (setting: ThemeSetting) => {
    setTheme(toProviderTheme(setting));
    update((config) => {
      config.theme = setting;
    });
  };

  return (
    <DropdownMenu.Root>
      <DropdownMenu.Trigger asChild>
        <button
          type="button"
          data-testid="theme-switch"
          className="relative flex size-9 cursor-pointer items-center justify-center rounded-[10px] hover:bg-hover"
        >
          {resolvedTheme === "dark" ? <Moon size={18} /> : <Sun size={18} />}
          <span className="sr-only">{Locale.A11y.Theme}</span>
        </button>
      </DropdownMenu.Trigger>
      <DropdownMenu.Portal>
        <DropdownMenu.Content
          align="end"
          sideOffset={6}
          className="z-[1000] min-w-[8rem] rounded-[10px] border border-black/10 bg-app-white p-1 text-app-black shadow-[var(--card-shadow)] dark:border-white/20"
        >
          {CHOICES.map(({ setting, icon: Icon }) => (
            <DropdownMenu.Item
              key={setting}
              onSelect={() => choose(setting)}
              className="flex cursor-pointer items-center gap-2 rounded-md px-2 py-1.5 text-sm outline-none data-[highlighted]:bg-hover"
            >
              <Icon size={14} />
              {Locale.Chat.InputActions.Theme[setting]}
            </DropdownMenu.Item>
          ))}
        </DropdownMenu.Content>
      </DropdownMenu.Portal>
    </DropdownMenu.Root>
  );
}
