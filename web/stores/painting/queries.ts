// The painting screen's entries in the shared query cache. History pages hold only the
// server's JSON (the picture bytes are fetched by the screen's store), so the saved cache
// stays small and restorable.
import type { QueryClient } from "@tanstack/react-query";
import type { PaintingPlugin } from "@/clients/painting/plugin";

export const PaintingQueryKey = {
  Models: "Generation.Image.Models.use",
  Samplers: "Generation.Image.Samplers.use",
  Styles: "Generation.Image.Styles.use",
  History: "Generation.Images.Query.use",
} as const;

export function modelsQuery(plugin: PaintingPlugin) {
  return { queryKey: [PaintingQueryKey.Models], queryFn: () => plugin.getStableDiffusionModels() };
}

export function samplersQuery(plugin: PaintingPlugin) {
  return { queryKey: [PaintingQueryKey.Samplers], queryFn: () => plugin.getStableDiffusionSamplers() };
}

export function stylesQuery(plugin: PaintingPlugin) {
  return { queryKey: [PaintingQueryKey.Styles], queryFn: () => plugin.getStableDiffusionStyles(), staleTime: Infinity };
}

/** One history page through the cache, always asked again: the server's history moves. */
export function readHistoryPageCached(client: QueryClient, plugin: PaintingPlugin) {
  return async (page: number) => {
    const groups = await client.fetchQuery({
      queryKey: [PaintingQueryKey.History, page],
      queryFn: () => plugin.readHistoryPage(page),
      staleTime: 0,
    });
    return plugin.loadHistoryGroups(groups);
  };
}
