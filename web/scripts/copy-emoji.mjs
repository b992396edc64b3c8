// Copies the emoji picture set (Twemoji, 64 px, one PNG per unified code) from the npm
// package into public/emoji/64/, so that the export serves it and the app asks no other host.
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const web = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const source = path.join(web, "node_modules/emoji-datasource-twitter/img/twitter/64");
const target = path.join(web, "public/emoji/64");

const pictures = fs.readdirSync(source).filter((name) => name.endsWith(".png"));
const present = fs.existsSync(target) ? new Set(fs.readdirSync(target)) : new Set();
if (pictures.length === present.size && pictures.every((name) => present.has(name))) process.exit(0);

fs.rmSync(target, { recursive: true, force: true });
fs.mkdirSync(target, { recursive: true });
for (const name of pictures) fs.copyFileSync(path.join(source, name), path.join(target, name));
console.log(`copy-emoji: ${pictures.length} pictures -> public/emoji/64/`);
