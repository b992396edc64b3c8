#!/usr/bin/env bash
# Paints the painting screen's 16 style-preset previews (web/public/presets/<id>.png) and its
# 17 example pictures (web/public/examples/<name>.png) with the services' offline painter, so
# they are the team's own work and match what the painter makes. Rerun after changing the
# painter; the pictures are deterministic.
# Usage: bash scripts/make-painting-pictures.sh [build-dir]   (needs the quorvel-render target)
set -euo pipefail
cd "$(dirname "$0")/.."

render=${1:-build}/services/quorvel-render
[ -x "$render" ] || { echo "make-painting-pictures: build $render first (cmake --build build --target quorvel-render)" >&2; exit 1; }

# Every preset paints the same scene, so the previews differ only by their finish.
mkdir -p web/public/presets
preview="Misty mountains above a calm lake at sunset, pine forest on the shore"
for id in enhance anime photographic digital-art comic-book fantasy-art analog-film neon-punk \
          isometric low-poly origami line-art modeling-compound cinematic 3d-model pixel-art; do
  "$render" --prompt "$preview" --style "$id" --seed 20261215 --size 128x128 --out "web/public/presets/$id.png"
done

# name|style|prompt (the prompts are the ones the screen shows beside each example)
mkdir -p web/public/examples
while IFS='|' read -r name style prompt; do
  "$render" --prompt "$prompt" --style "$style" --seed 7 --size 256x256 --out "web/public/examples/$name.png"
done <<'LIST'
king|3d-model|Bronze statue of a king, with regal attire, a crown, and a stern expression, highly detailed, dramatic lighting, commanding presence
aurora|fantasy-art|Aurora borealis, vibrant lights dancing in the night sky, ethereal, abstract, high detail, nature art
cake|photographic|Chocolate cake with rich, fudgy frosting and perfectly layered cake, garnished with fresh berries and drizzled with melted chocolate, decadent, sweet, high detail, food photography
center|line-art|Contemporary cultural center with a distinct form, featuring a vibrant public plaza and innovative exhibition spaces, futuristic, visually stunning, architectural drawings
chili|photographic|Bowl of hearty chili with tender chunks of beef, rich tomato sauce, and a mix of spices, topped with grated cheddar cheese and green onions, high detail, focused on texture and heat, comfort food, food photography
dragon|fantasy-art|Majestic dragon, perched atop a cliff overlooking a fiery landscape, with smoke and ash rising into the air, intense, detailed, scales, dynamic, epic
flowers|enhance|Vibrant flower field in full bloom, surrounded by rolling hills and a brilliant blue sky, colorful, serene, high detail, spring landscape
forest|digital-art|Oil painting of a enchanted forest, with glowing mushrooms, fireflies, and a unicorn, soft brushstrokes, pastel colors, dream-like atmosphere
moon|cinematic|Ethereal aurora borealis over a snowy mountain range, with a full moon shining in the background, mystical, peaceful, serene, winter landscape, high detail
motorcycle|analog-film|Vintage motorcycle with gleaming chrome and polished leather, captured in soft natural light with selective focus on the engine, classic, retro, detailed
racecar|comic-book|Race car with sleek design, captured in a high speed motion blur, dramatic lighting and shallow depth of field, motorsports, adrenaline, studio lighting
river|enhance|Rushing rapids in a crystal clear river, surrounded by towering trees and lush vegetation, energetic, serene, high detail, river landscape
robot|neon-punk|Towering robot statue in a desolate wasteland, with dust storms and abandoned vehicles in the distance, mechanical, dystopian, high detail, post-apocalyptic landscape
seascape|modeling-compound|Wooden sculpture of a seascape, with waves, boats, and sea creatures, intricate carving, textured surface, high-resolution, natural lighting
spaceship|low-poly|Crashed spaceship in a dense forest, surrounded by tall trees and exotic vegetation, futuristic, detailed, high detail, sci-fi landscape
sushi|anime|Platter of sushi rolls with colorful and flavorful ingredients, including avocado, tuna, salmon, and crab, arranged with precision and beauty, high resolution, Asian-style, focused on texture and color, food photography
train|pixel-art|Steam locomotive in a snowy mountain range, surrounded by tall peaks and crisp clear air, nostalgic, detailed, high detail, winter landscape
LIST
du -ch web/public/presets/*.png web/public/examples/*.png | tail -1
