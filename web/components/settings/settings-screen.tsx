"use client";

import { useEffect, useState } from "react";
import Locale from "@/locales";
import { PageFrame } from "@/components/shell/page-frame";
import { ThemeSwitch } from "@/components/shell/theme-switch";
import { List, ListItem } from "@/components/ui/list";
import { Route } from "@/lib/navigation";
import { useAppConfig } from "@/stores/config";
import { AccountItem } from "./account-item";
import type { AccountGateway } from "./account-state";
import { AvatarItem } from "./avatar-item";
import { FontSizeItem, SendKeyItem } from "./choice-items";
import { LinkItem } from "./link-item";
import { markCustomConfigInApp, useEscapeGoesHome } from "./page-effects";
import { RegistrationFooter } from "./registration-footer";
import { SwitchItem } from "./switch-item";

type TitledTexts = { Title: string; SubTitle: string };

const SWITCHES: { field: "enableAutoGenerateTitle" | "sendPreviewBubble"; texts: TitledTexts; testId: string }[] = [
  { field: "enableAutoGenerateTitle", texts: Locale.Settings.AutoGenerateTitle, testId: "settings-auto-title" },
  { field: "sendPreviewBubble", texts: Locale.Settings.SendPreviewBubble, testId: "settings-preview-bubble" },
];

const LINKS: { href: string; texts: TitledTexts; testId: string }[] = [
  { href: Route.ShareSave, texts: Locale.Settings.ShowSave, testId: "settings-link-saved" },
  { href: Route.AgentCustom, texts: Locale.Settings.Agents, testId: "settings-link-agents" },
  { href: Route.KnowBase, texts: Locale.Settings.Knowledge, testId: "settings-link-knowledge" },
];

/**
 * The user's settings. Every change goes straight into the app configuration, which
 * keeps it; there is nothing to save or cancel.
 */
export function SettingsScreen({ accountClient }: { accountClient?: AccountGateway }) {
  const [pickerOpen, setPickerOpen] = useState(false);
  const switches = {
    enableAutoGenerateTitle: useAppConfig((config) => config.enableAutoGenerateTitle),
    sendPreviewBubble: useAppConfig((config) => config.sendPreviewBubble),
  };
  const update = useAppConfig((config) => config.update);

  useEscapeGoesHome(pickerOpen, () => setPickerOpen(false));
  useEffect(markCustomConfigInApp, []);

  return (
    <PageFrame title={Locale.Settings.Title} data-testid="settings">
      <List>
        <AccountItem client={accountClient} />
        <AvatarItem pickerOpen={pickerOpen} setPickerOpen={setPickerOpen} />
        {/* Only a native mobile shell would leave this out; this build never runs in one. */}
        <SendKeyItem />
        <ListItem title={Locale.Settings.Theme}>
          <div data-testid="settings-theme">
            <ThemeSwitch />
          </div>
        </ListItem>
        <FontSizeItem />
        {SWITCHES.map(({ field, texts, testId }) => (
          <SwitchItem
            key={field}
            title={texts.Title}
            subTitle={texts.SubTitle}
            checked={switches[field]}
            onCheckedChange={(on) => update((config) => void (config[field] = on))}
            testId={testId}
          />
        ))}
        {LINKS.map(({ href, texts, testId }) => (
          <LinkItem key={href} title={texts.Title} subTitle={texts.SubTitle} href={href} testId={testId} />
        ))}
      </List>
      <RegistrationFooter />
    </PageFrame>
  );
}
