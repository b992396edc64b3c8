export { Exporter, openExporter, type ExporterProps } from "./exporter";
