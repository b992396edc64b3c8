"use client";

import { SettingsScreen } from "@/components/settings";

export default function SettingsPage() {
  return <SettingsScreen />;
}
