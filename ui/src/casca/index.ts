export { LayoutCasca } from "./LayoutCasca";
