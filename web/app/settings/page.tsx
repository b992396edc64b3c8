"use client";

import Locale from "@/locales";
import { PageFrame } from "@/components/shell/page-frame";

export default function SettingsPage() {
  return <PageFrame title={Locale.Settings.Title} data-testid="settings" />;
}
