"use client";

import { RegisterView } from "@/components/auth";

export default function RegisterPage() {
  return <RegisterView />;
}
