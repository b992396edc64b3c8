// Local storage helpers live in lib/ (the clients use them too); kept here for the
// stores' and screens' imports.
export * from "@/lib/storage";
