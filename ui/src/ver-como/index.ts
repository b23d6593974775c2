export { FaixaVerComo } from "./FaixaVerComo";
export { ProvedorVerComo } from "./ProvedorVerComo";
