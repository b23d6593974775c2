export { TelaBlacklist } from "./TelaBlacklist";
