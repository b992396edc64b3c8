"use client";

import Locale from "@/locales";
import { PageFrame } from "@/components/shell/page-frame";

export default function RegisterPage() {
  return <PageFrame title={Locale.Auth.Register} data-testid="register" />;
}
