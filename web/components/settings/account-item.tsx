"use client";

import { AppLink as Link } from "@/components/ui/app-link";
import Locale from "@/locales";
import { buttonVariants, IconButton } from "@/components/ui/button";
import { ListItem } from "@/components/ui/list";
import { Route } from "@/lib/navigation";
import { cn } from "@/lib/utils";
import { useAccountItem, type AccountGateway } from "./account-state";

const LINK_BUTTON = cn(buttonVariants({ variant: "plain", bordered: true }), "py-1.5");

/** The user row: the signed-in name with a logout button, or login and register. */
export function AccountItem({ client }: { client?: AccountGateway }) {
  const account = useAccountItem(client);
  return (
    <ListItem title={Locale.Settings.User.Title} data-testid="settings-account">
      {account.signedIn ? (
        <>
          <span className="max-w-[12rem] truncate text-sm" data-testid="settings-username">
            {account.username}
          </span>
          <IconButton
            bordered
            className="py-1.5"
            text={Locale.Auth.Logout}
            disabled={account.loggingOut}
            onClick={() => void account.logOut()}
          />
        </>
      ) : (
        <>
          <Link href={Route.Login} className={LINK_BUTTON}>
            {Locale.Auth.Login}
          </Link>
          <Link href={Route.Register} className={LINK_BUTTON}>
            {Locale.Auth.Register}
          </Link>
        </>
      )}
    </ListItem>
  );
}
