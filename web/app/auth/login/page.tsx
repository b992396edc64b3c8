"use client";

import Locale from "@/locales";
import { PageFrame } from "@/components/shell/page-frame";

export default function LoginPage() {
  return <PageFrame title={Locale.Auth.Login} data-testid="login" />;
}
