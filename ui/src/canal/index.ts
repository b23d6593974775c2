export { FaixaCanal } from "./FaixaCanal";
